/*
 * Holds a renderer's material slots and fills in the part of a draw item that its subclasses
 * share. A slot starts with a shared material and is switched to a private copy the first time a
 * caller asks for one through GetMaterial or GetMaterials. Drawing reads whatever the slot holds
 * at that moment. Registration with the current render system follows enabling and disabling, and
 * is skipped when there is no system.
 */
#include "engine/renderer.h"

#include <string>

#include "engine/camera.h"
#include "engine/lightmap_settings.h"
#include "engine/log.h"
#include "engine/render_system.h"
#include "engine/scene_object.h"

namespace engine {

Renderer::Renderer() {
    SetStepped(false);
}

Renderer::~Renderer() = default;

void Renderer::OnEnable() {
    if (RenderSystem* s = RenderSystem::Current()) s->Add(*this);
}

void Renderer::OnDisable() {
    if (RenderSystem* s = RenderSystem::Current()) s->Remove(*this);
}

void Renderer::SetSharedMaterials(std::vector<Handle<Material>> materials) {
    sharedMaterials_ = std::move(materials);
}

Material* Renderer::SharedMaterial() const {
    return sharedMaterials_.empty() ? nullptr : sharedMaterials_.front().Get();
}

void Renderer::SetSharedMaterial(Material* material) {
    if (sharedMaterials_.empty())
        sharedMaterials_.emplace_back(material);
    else
        sharedMaterials_.front() = Handle<Material>(material);
}

// Returns the slot's material if this renderer already owns it, otherwise copies it and puts the
// copy in the slot. Copies stay in copies_ until the renderer is destroyed, so pointers handed out
// earlier survive a change of slots. Two slots sharing one material get two separate copies.
Material* Renderer::OwnCopy(std::size_t index) {
    if (index >= sharedMaterials_.size()) return nullptr;
    Material* current = sharedMaterials_[index].Get();
    if (!current) return nullptr;
    for (const auto& c : copies_)
        if (c.get() == current) return current;
    copies_.push_back(std::make_unique<Material>(*current));
    sharedMaterials_[index] = Handle<Material>(copies_.back().get());
    return copies_.back().get();
}

Material* Renderer::GetMaterial() {
    return OwnCopy(0);
}

std::vector<Material*> Renderer::GetMaterials() {
    std::vector<Material*> out;
    // Empty slots give nullptr, so positions in the result match the slot indices.
    for (std::size_t i = 0; i < sharedMaterials_.size(); ++i) out.push_back(OwnCopy(i));
    return out;
}

void Renderer::SetMaterials(const std::vector<Material*>& materials) {
    sharedMaterials_.assign(materials.begin(), materials.end());
}

const Material* Renderer::MaterialAt(std::size_t index) const {
    return index < sharedMaterials_.size() ? sharedMaterials_[index].Get() : nullptr;
}

Bounds Renderer::GetBounds() const {
    return {GetTransform().Position(), {}};
}

void Renderer::EmitDraws(const Camera&, DrawItems&) const {}

DrawItem Renderer::BaseItem(const Camera& camera, int index) const {
    DrawItem item;
    item.renderer = this;
    // A negative index wraps to a huge one here and gives no material.
    item.material = MaterialAt(static_cast<std::size_t>(index));
    item.materialIndex = index;
    // Points into this renderer, so the item must not outlive it.
    item.properties = properties_.IsEmpty() ? nullptr : &properties_;
    item.renderQueue = item.material ? item.material->RenderQueue() : 2000;
    item.sortingLayer = sortingLayerID;
    item.sortingOrder = sortingOrder;
    // GetBounds is virtual, so the distance is taken from the centre of what the subclass draws.
    item.distance = camera.DepthOf(GetBounds().center);
    item.localToWorld = GetTransform().LocalToWorldMatrix();
    item.order = InstanceId();
    // Values from 0xFFFE up, like negative ones, mean no lightmap and log nothing. Without
    // LightmapSettings the count is 0, so index 0 already warns.
    if (lightmapIndex >= 0 && lightmapIndex < 0xFFFE) {
        const auto* settings = Runtime::CurrentSystem<LightmapSettings>();
        const std::size_t count = settings ? settings->lightmaps.size() : 0;
        if (static_cast<std::size_t>(lightmapIndex) < count) {
            item.lightmap =
                settings->lightmaps[static_cast<std::size_t>(lightmapIndex)].lightmapColor.Get();
            item.lightmapScaleOffset = lightmapScaleOffset;
        } else if (loggedLightmapIndex_ != lightmapIndex) {
            // Logged once per index, not every frame; the renderer draws unlit by a lightmap.
            loggedLightmapIndex_ = lightmapIndex;
            Log::Warning("Renderer '" + Name() + "': lightmap index " +
                         std::to_string(lightmapIndex) + " is outside the " +
                         std::to_string(count) + " lightmaps; drawn without a lightmap");
        }
    }
    return item;
}

}  // namespace engine
