/*
 * Builds a sprite atlas from JSON, owns its sprites and later connects them to a texture. Parsing
 * stores the texture and material only as names, so sprites exist before their texture does.
 * ResolveReferences then looks the names up, hands the texture to the sprites and trims rectangles
 * that do not fit it. Parsing stops at the first fault, while resolving collects its faults and
 * carries on.
 */
#include "engine/sprite_atlas.h"

#include <algorithm>
#include <cctype>

#include "engine/asset_json.h"

namespace engine {

namespace {
// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which a plain char can hold for non-ASCII bytes.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

SpriteAtlas::~SpriteAtlas() = default;

// The sprites belong to the atlas, so they are marked unloaded together with it.
void SpriteAtlas::OnUnloaded() {
    for (auto& s : sprites_) MarkUnloaded(*s);
}

base::Result<std::unique_ptr<SpriteAtlas>> SpriteAtlas::Parse(std::string name,
                                                              std::string_view text,
                                                              const std::string& source) {
    base::Json json;
    std::string error;
    if (!AssetJson::ParseText(text, source, json, error))
        return base::Result<std::unique_ptr<SpriteAtlas>>::Fail(error);
    return FromJson(std::move(name), json, source);
}

// On a fault the half-built atlas is destroyed with its unique_ptr, and the caller gets only the
// error text.
base::Result<std::unique_ptr<SpriteAtlas>> SpriteAtlas::FromJson(std::string name,
                                                                 const base::Json& json,
                                                                 const std::string& source) {
    using R = base::Result<std::unique_ptr<SpriteAtlas>>;
    std::string error;
    if (!AssetJson::CheckKeys(json, {"texture", "pixelsPerUnit", "material", "sprites"}, source,
                              error))
        return R::Fail(error);
    auto atlas = std::make_unique<SpriteAtlas>(std::move(name));
    // A missing key stops before AssetJson::String runs and leaves error empty, so the message is
    // supplied here.
    if (!json.contains("texture") ||
        !AssetJson::String(json["texture"], source + ": texture", atlas->textureRef_, error))
        return R::Fail(error.empty() ? source + ": texture: expected a string" : error);
    if (json.contains("material") &&
        !AssetJson::String(json["material"], source + ": material", atlas->materialRef_, error))
        return R::Fail(error);
    float ppu = 100;
    if (json.contains("pixelsPerUnit") &&
        !AssetJson::Number(json["pixelsPerUnit"], source + ": pixelsPerUnit", ppu, error))
        return R::Fail(error);
    // One density for the whole atlas, given to each sprite below; zero is refused along with
    // negative values.
    if (ppu <= 0) return R::Fail(source + ": pixelsPerUnit: expected a positive number");
    if (!json.contains("sprites") || !json["sprites"].is_array())
        return R::Fail(source + ": sprites: expected an array");
    const auto& list = json["sprites"];
    // A buffer reused for rect, pivot and border. Each is copied out before the next read
    // overwrites it.
    std::vector<float> f;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = source + ": sprites[" + std::to_string(i) + "]";
        const auto& s = list[i];
        if (!AssetJson::CheckKeys(s, {"name", "rect", "pivot", "border"}, where, error))
            return R::Fail(error);
        std::string spriteName;
        if (!s.contains("name") ||
            !AssetJson::String(s["name"], where + ".name", spriteName, error) || spriteName.empty())
            return R::Fail(error.empty() ? where + ".name: expected a non-empty string" : error);
        // GetSprite falls back to ignoring case, so the exact name is compared again: "Coin" and
        // "coin" may both be in one atlas.
        if (atlas->GetSprite(spriteName) && atlas->GetSprite(spriteName)->Name() == spriteName)
            return R::Fail(where + ".name: sprite \"" + spriteName + "\" appears twice");
        if (!s.contains("rect") || !AssetJson::Floats(s["rect"], 4, where + ".rect", f, error))
            return R::Fail(error.empty() ? where + ".rect: expected an array of 4 numbers" : error);
        // A width or height of zero is allowed.
        if (f[2] < 0 || f[3] < 0) return R::Fail(where + ".rect: negative size");
        Rect rect(f[0], f[1], f[2], f[3]);
        Vector2 pivot{0.5f, 0.5f};
        if (s.contains("pivot")) {
            if (!AssetJson::Floats(s["pivot"], 2, where + ".pivot", f, error))
                return R::Fail(error);
            pivot = {f[0], f[1]};
        }
        SpriteBorder border;
        if (s.contains("border")) {
            if (!AssetJson::Floats(s["border"], 4, where + ".border", f, error))
                return R::Fail(error);
            // The order in the file is left, bottom, right, top.
            border = {f[0], f[1], f[2], f[3]};
        }
        atlas->AddSprite(std::make_unique<Sprite>(spriteName, rect, pivot, border, ppu));
    }
    return atlas;
}

// An exact match anywhere wins over a case-insensitive one: with "Coin" listed before "coin",
// asking for "coin" gives the second. When only case-insensitive matches exist, the first listed
// is returned.
Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    for (const auto& s : sprites_)
        if (s->Name() == name) return s.get();
    for (const auto& s : sprites_)
        if (EqualsIgnoreCase(s->Name(), name)) return s.get();
    return nullptr;
}

std::vector<Sprite*> SpriteAtlas::GetSprites() const {
    std::vector<Sprite*> out;
    out.reserve(sprites_.size());
    for (const auto& s : sprites_) out.push_back(s.get());
    return out;
}

// Takes ownership and returns a borrowed pointer, which stays valid as the vector grows because
// the sprites are held by unique_ptr. The sprite receives the current texture, null before
// resolving.
Sprite* SpriteAtlas::AddSprite(std::unique_ptr<Sprite> sprite) {
    if (!sprite) return nullptr;
    sprite->SetTexture(texture_.Get());
    sprites_.push_back(std::move(sprite));
    return sprites_.back().get();
}

void SpriteAtlas::SetTexture(Texture2D* texture) {
    texture_ = texture;
    for (auto& s : sprites_) s->SetTexture(texture);
}

// Needs texture_ to be set. Changes only the rectangle; pivot and border keep their values.
void SpriteAtlas::CutSpritesToTexture(std::vector<std::string>& faults) {
    const float w = static_cast<float>(texture_->Width());
    const float h = static_cast<float>(texture_->Height());
    auto format = [](float v) {
        std::string s = std::to_string(v);
        // std::to_string writes six decimals, so 12.500000 becomes "12.5" and 12.000000 becomes
        // "12".
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    for (auto& s : sprites_) {
        const Rect r = s->rect_;
        if (r.x >= 0 && r.y >= 0 && r.XMax() <= w && r.YMax() <= h) continue;
        // Sampling past the texture would wrap or smear its edge: only the part inside is drawn.
        const float x0 = std::clamp(r.x, 0.0f, w), y0 = std::clamp(r.y, 0.0f, h);
        // Using x0 and y0 as lower limits keeps the size from going negative. In a 256-wide
        // texture, x = 200 with width 100 is cut to width 56, and x = 300 with width 50 becomes x
        // = 256 with width 0, reported as "(nothing)".
        const float x1 = std::clamp(r.XMax(), x0, w), y1 = std::clamp(r.YMax(), y0, h);
        s->rect_ = Rect(x0, y0, x1 - x0, y1 - y0);
        faults.push_back("sprite atlas '" + Name() + "': sprite '" + s->Name() + "' (" +
                         format(r.x) + ", " + format(r.y) + ", " + format(r.width) + " x " +
                         format(r.height) + ") reaches outside its texture '" + textureRef_ +
                         "' (" + format(w) + " x " + format(h) +
                         "): only the part inside is drawn" +
                         (x1 > x0 && y1 > y0 ? "" : " (nothing)"));
    }
}

// References already resolved are skipped, so a repeated call retries only what is unset. A
// texture fault does not stop the material lookup.
std::vector<std::string> SpriteAtlas::ResolveReferences(const Resolver& find) {
    std::vector<std::string> faults;
    if (!textureRef_.empty() && !texture_) {
        // The cast gives null both for a missing asset and for one of another class, so both are
        // reported as not found.
        if (auto* tex = dynamic_cast<Texture2D*>(find(textureRef_, AssetType::Texture2D))) {
            SetTexture(tex);
            // Must follow SetTexture, because the cut reads its limits from texture_.
            CutSpritesToTexture(faults);
        } else
            faults.push_back("sprite atlas '" + Name() + "': texture '" + textureRef_ +
                             "' not found");
    }
    if (!materialRef_.empty() && !material_) {
        if (auto* mat = dynamic_cast<Material*>(find(materialRef_, AssetType::Material)))
            material_ = mat;
        else
            faults.push_back("sprite atlas '" + Name() + "': material '" + materialRef_ +
                             "' not found");
    }
    return faults;
}

}  // namespace engine
