/*
 * Publishes the engine's rendering, asset, physics and random number classes to Lua.
 * AddEngineRenderClasses is the way in: it fills a ClassTable with Script functions, which take a
 * Lua state and register whole classes and enum tables, and with Component types, some of them
 * paired with a function that adds members to a bridge::Class it is given. Calls that use out
 * parameters in C++ return a tuple of flag and result instead. Tables with static members only are
 * bound through empty local structs that serve as the template argument. State such as lightmaps
 * or physics settings stays in the engine; nothing is kept here between calls.
 */
#include "scripting/engine_render_bindings.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "engine/assets/template_asset.h"
#include "engine/bounds.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/graphics.h"
#include "engine/lightmap_settings.h"
#include "engine/line_renderer.h"
#include "engine/material.h"
#include "engine/material_property_block.h"
#include "engine/matrix4x4.h"
#include "engine/mesh.h"
#include "engine/mesh_filter.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/particle_system_renderer.h"
#include "engine/physics.h"
#include "engine/plane.h"
#include "engine/random.h"
#include "engine/render_system.h"
#include "engine/renderer.h"
#include "engine/rigidbody.h"
#include "engine/shader.h"
#include "engine/skeleton_animation.h"
#include "engine/skinned_mesh_renderer.h"
#include "engine/sprite.h"
#include "engine/sprite_atlas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_renderer.h"

namespace shell {

namespace {

using namespace engine;

// Registers the value types that the renderer, camera and collider bindings take and return, and
// the Random table. Vector2, Vector3 and Quaternion are not here; they come from
// RegisterEngineObjectsLua.
void RegisterMathLua(bridge::LuaState& lua) {
    bridge::Class<Vector4>(lua, "Vector4")
        .Static("new",
                [](std::optional<float> x, std::optional<float> y, std::optional<float> z,
                   std::optional<float> w) {
                    // Omitted components count as 0, w included: Vector4.new(1, 2, 3) gives (1, 2,
                    // 3, 0). A script that needs w = 1 for a point has to say so.
                    return Vector4{x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)};
                })
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Property("magnitude", &Vector4::Magnitude)
        .Method("Equals", [](const Vector4& a, const Vector4& b) { return a == b; })
        .StaticProperty("zero", [] { return Vector4::Zero(); })
        .StaticProperty("one", [] { return Vector4::One(); });

    // Row and column numbers start at 0 and are masked with & 3, which keeps them within the 4 by
    // 4 matrix: 3 stays 3, 4 wraps to 0, 5 to 1 and -1 to 3. Get, Set and the row and column
    // methods all apply the mask, so a wrong index reads or writes another cell instead of raising
    // an error. Mul is a * b in that order, and swapping the two changes the result.
    bridge::Class<Matrix4x4>(lua, "Matrix4x4")
        .Static("TRS", &Matrix4x4::TRS)
        .Static("Translate", &Matrix4x4::Translate)
        .Static("Rotate", &Matrix4x4::Rotate)
        .Static("Scale", &Matrix4x4::Scale)
        .Static("Perspective", &Matrix4x4::Perspective)
        .Static("Ortho", &Matrix4x4::Ortho)
        .StaticProperty("identity", [] { return Matrix4x4::Identity(); })
        .StaticProperty("zero", [] { return Matrix4x4{}; })
        .Property("inverse", &Matrix4x4::Inverse)
        .Property("transpose", &Matrix4x4::Transpose)
        .Property("determinant", &Matrix4x4::Determinant)
        .Property("isIdentity", &Matrix4x4::IsIdentity)
        .Method("Get",
                [](const Matrix4x4& m, int row, int column) { return m(row & 3, column & 3); })
        .Method("Set",
                [](Matrix4x4& m, int row, int column, float v) { m(row & 3, column & 3) = v; })
        .Method("GetRow", [](const Matrix4x4& m, int row) { return m.GetRow(row & 3); })
        .Method("GetColumn", [](const Matrix4x4& m, int c) { return m.GetColumn(c & 3); })
        .Method("SetRow", [](Matrix4x4& m, int row, Vector4 v) { m.SetRow(row & 3, v); })
        .Method("SetColumn", [](Matrix4x4& m, int c, Vector4 v) { m.SetColumn(c & 3, v); })
        .Method("Mul", [](const Matrix4x4& a, const Matrix4x4& b) { return a * b; })
        .Method("MultiplyPoint", &Matrix4x4::MultiplyPoint)
        .Method("MultiplyPoint3x4", &Matrix4x4::MultiplyPoint3x4)
        .Method("MultiplyVector", &Matrix4x4::MultiplyVector)
        .Method("Equals", [](const Matrix4x4& a, const Matrix4x4& b) { return a == b; });

    // direction is a property and not a field so that assignment goes through Normalized():
    // setting (0, 0, 5) stores (0, 0, 1). Distances along the ray count in world units only while
    // the direction has length 1. origin needs no such care and is a plain field.
    bridge::Class<Ray>(lua, "Ray")
        .Static("new", [](Vector3 origin, Vector3 direction) { return Ray(origin, direction); })
        .Field("origin", &Ray::origin)
        .Property(
            "direction", [](const Ray& r) { return r.direction; },
            [](Ray& r, Vector3 d) { r.direction = d.Normalized(); })
        .Method("GetPoint", &Ray::GetPoint);

    bridge::Class<Plane>(lua, "Plane")
        .Static("new", [](Vector3 normal, Vector3 point) { return Plane(normal, point); })
        .Field("normal", &Plane::normal)
        .Field("distance", &Plane::distance)
        .Method("GetDistanceToPoint", &Plane::GetDistanceToPoint)
        .Method("GetSide", &Plane::GetSide)
        .Method("ClosestPointOnPlane", &Plane::ClosestPointOnPlane)
        // Lua has no out parameters: hit and distance come back together.
        .Method("Raycast", [](const Plane& p, const Ray& r) {
            // Starts at 0 so that the script gets a defined number even if Raycast leaves it alone
            // on a miss.
            float enter = 0;
            const bool hit = p.Raycast(r, enter);
            // A script writes local hit, enter = plane:Raycast(ray) and should look at hit before
            // using enter.
            return std::tuple<bool, float>(hit, enter);
        });

    // Built from a centre and a full size, not from two corners: a centre of (0, 0, 0) with size
    // (2, 2, 2) reaches from -1 to 1 on each axis. min, max and extents are derived and read-only,
    // so a script moves or resizes the box through center and size. Encapsulate is bound for a
    // point only.
    bridge::Class<Bounds>(lua, "Bounds")
        .Static("new",
                [](Vector3 center, Vector3 size) {
                    return Bounds{center, size};
                })
        .Field("center", &Bounds::center)
        .Field("size", &Bounds::size)
        .Property("extents", &Bounds::Extents)
        .Property("min", &Bounds::Min)
        .Property("max", &Bounds::Max)
        .Method("Contains", &Bounds::Contains)
        .Method("Intersects", &Bounds::Intersects)
        .Method("Encapsulate", [](Bounds& b, Vector3 p) { b.Encapsulate(p); })
        .Method("ClosestPoint", &Bounds::ClosestPoint)
        .Method("SqrDistance", &Bounds::SqrDistance)
        .Method("IntersectRay", [](const Bounds& b, const Ray& r) {
            // Same pattern as Plane.Raycast: the distance starts at 0 and comes back after the
            // flag.
            float d = 0;
            const bool hit = b.IntersectRay(r, d);
            return std::tuple<bool, float>(hit, d);
        });

    // Random is used through static functions and properties only. This empty struct exists to
    // give bridge::Class a type to work with, and no object of it is created here. The other
    // structs ending in Face do the same job.
    struct RandomFace {};
    bridge::Class<RandomFace>(lua, "Random")
        .Static("InitState", [](int seed) { Random::InitState(seed); })
        // A number with a fraction picks the float range, two whole numbers the integer one.
        .Static("Range",
                [](double min, double max) -> double {
                    // Lua numbers do not say whether they were written as 1 or 1.0, so the choice
                    // rests on the value. A bound counts as whole if casting it to int and back
                    // changes nothing. Range(1, 5) passes for both bounds; Range(0, 1.5) fails
                    // because 1.5 becomes 1.
                    const bool whole = min == static_cast<double>(static_cast<int>(min)) &&
                                       max == static_cast<double>(static_cast<int>(max));
                    // Range(0.0, 1.0) also lands here, since both values are whole, and draws an
                    // integer. Scripts that want a fraction between 0 and 1 read Random.value.
                    if (whole) return Random::Range(static_cast<int>(min), static_cast<int>(max));
                    // One fractional bound is enough to reach this line. Both branches return a
                    // double, so the script receives an ordinary number either way.
                    return Random::Range(static_cast<float>(min), static_cast<float>(max));
                })
        .StaticProperty("value", [] { return Random::Value(); })
        .StaticProperty("insideUnitSphere", [] { return Random::InsideUnitSphere(); })
        .StaticProperty("onUnitSphere", [] { return Random::OnUnitSphere(); })
        .StaticProperty("insideUnitCircle", [] { return Random::InsideUnitCircle(); })
        .StaticProperty("rotationUniform", [] { return Random::RotationUniform(); });
}

// Registers assets, material and mesh data, small static tables, the enum tables and RaycastHit.
// Base<Object>() refers to the class bound in engine_bindings.cpp, so assets share its name and
// GetInstanceID.
void RegisterAssetsLua(bridge::LuaState& lua) {
    bridge::Class<Asset>(lua, "Asset").Base<Object>();
    // What a load of type GameObject answers; Object.Instantiate makes its objects.
    bridge::Class<TemplateAsset>(lua, "TemplateAsset").Base<Asset>();

    // wrapMode and filterMode cross to Lua as plain integers and are cast to the engine enums when
    // assigned. Apply is kept as an empty method so that scripts which call it after SetPixel
    // still run.
    bridge::Class<Texture2D>(lua, "Texture2D")
        .Base<Asset>()
        .Static("new",
                [](int width, int height) {
                    // Returned as a shared_ptr, so the script's value holds a share in the
                    // texture's lifetime. Textures made this way are all named "Texture2D".
                    // Material.new and Mesh.new hand over their objects in the same manner.
                    return std::make_shared<Texture2D>("Texture2D", width, height);
                })
        .Property("width", &Texture2D::Width)
        .Property("height", &Texture2D::Height)
        .Property(
            "wrapMode", [](const Texture2D& t) { return static_cast<int>(t.wrapMode); },
            [](Texture2D& t, int m) { t.wrapMode = static_cast<TextureWrapMode>(m); })
        .Property(
            "filterMode", [](const Texture2D& t) { return static_cast<int>(t.filterMode); },
            [](Texture2D& t, int m) { t.filterMode = static_cast<FilterMode>(m); })
        .Method("GetPixel", &Texture2D::GetPixel)
        .Method("SetPixel", &Texture2D::SetPixel)
        // Pixels change in place here; there is no GPU copy to bring up to date.
        .Method("Apply", [](Texture2D&) {})
        .Method("EncodeToPNG", [](const Texture2D& t) { return t.EncodePng(); });

    bridge::Class<Sprite>(lua, "Sprite")
        .Base<Asset>()
        .Property("rect", [](const Sprite& s) { return s.GetRect(); })
        .Property("pivot", &Sprite::Pivot)
        .Property("border",
                  [](const Sprite& s) {
                      const SpriteBorder& b = s.Border();
                      // Packs the border into x, y, z, w as left, bottom, right, top. A border
                      // with left 1, bottom 2, right 3 and top 4 reads as (1, 2, 3, 4), so scripts
                      // find the top in w and not in y.
                      return Vector4{b.left, b.bottom, b.right, b.top};
                  })
        .Property("pixelsPerUnit", &Sprite::PixelsPerUnit)
        .Property("texture", &Sprite::GetTexture);
    bridge::Class<SpriteAtlas>(lua, "SpriteAtlas")
        .Base<Asset>()
        .Method("GetSprite",
                [](const SpriteAtlas& a, std::string_view n) { return a.GetSprite(n); })
        .Method("GetSprites", &SpriteAtlas::GetSprites)
        .Property("spriteCount", &SpriteAtlas::SpriteCount)
        .Property("texture", &SpriteAtlas::GetTexture);

    // Shaders are looked up by name and not constructed from scripts; the material bindings below
    // use the same lookup.
    bridge::Class<Shader>(lua, "Shader")
        .Base<Object>()
        .Static("Find", [](std::string_view name) { return Shader::Find(name); })
        .Property("isSupported", &Shader::IsSupported)
        .Property("renderQueue", &Shader::RenderQueue);

    // A material keeps its shader by name: the getter looks that name up again on each read, and
    // assigning nil passes a default-constructed string. color and mainTexture are shorthands
    // whose setters write the "_Color" and "_MainTex" properties. SetInt and GetInt share storage
    // with the floats, so GetInt cuts off a fraction (2.7 reads as 2), and whole numbers are exact
    // only up to 16777216, the limit of a 32-bit float.
    bridge::Class<Material>(lua, "Material")
        .Base<Asset>()
        .Static("new", [](const Material& source) { return std::make_shared<Material>(source); })
        .Static("new",
                [](const Shader& shader) {
                    // Material.new has two forms: a material argument is copied, while a shader
                    // argument starts a new material. In this second form the shader's name serves
                    // both as the material's own name and as the name of its shader.
                    return std::make_shared<Material>(shader.Name(), shader.Name());
                })
        .Property(
            "shader", [](const Material& m) { return Shader::Find(m.Shader()); },
            [](Material& m, const Shader* s) { m.SetShader(s ? s->Name() : std::string()); })
        .Property("renderQueue", &Material::RenderQueue,
                  [](Material& m, int q) { m.renderQueue = q; })
        .Property("color", &Material::color, [](Material& m, Color c) { m.SetColor("_Color", c); })
        .Property("mainTexture", &Material::mainTexture,
                  [](Material& m, Texture2D* t) { m.SetTexture("_MainTex", t); })
        .Property("mainTextureOffset", &Material::mainTextureOffset,
                  &Material::SetMainTextureOffset)
        .Property("mainTextureScale", &Material::mainTextureScale, &Material::SetMainTextureScale)
        .Method("HasProperty", &Material::HasProperty)
        .Method("GetFloat", &Material::GetFloat)
        .Method("SetFloat", &Material::SetFloat)
        .Method("GetInt", [](const Material& m,
                             std::string_view n) { return static_cast<int>(m.GetFloat(n)); })
        .Method("SetInt", [](Material& m, std::string_view n,
                             int v) { m.SetFloat(n, static_cast<float>(v)); })
        .Method("GetColor", &Material::GetColor)
        .Method("SetColor", &Material::SetColor)
        .Method("GetVector", &Material::GetVector)
        .Method("SetVector", &Material::SetVector)
        .Method("GetVectorArray",
                [](const Material& m, std::string_view n) { return m.GetVectorArray(n); })
        .Method("SetVectorArray", &Material::SetVectorArray)
        .Method("GetMatrix", &Material::GetMatrix)
        .Method("SetMatrix", &Material::SetMatrix)
        .Method("GetTexture", &Material::GetTexture)
        .Method("SetTexture", &Material::SetTexture)
        .Method("GetTextureOffset", &Material::GetTextureOffset)
        .Method("SetTextureOffset", &Material::SetTextureOffset)
        .Method("GetTextureScale", &Material::GetTextureScale)
        .Method("SetTextureScale", &Material::SetTextureScale)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);

    // Four index and weight pairs, matched by number: weight2 belongs to boneIndex2. new
    // value-initializes the struct, so a script sets only the pairs it needs.
    bridge::Class<BoneWeight>(lua, "BoneWeight")
        .Static("new", [] { return BoneWeight{}; })
        .Field("boneIndex0", &BoneWeight::boneIndex0)
        .Field("boneIndex1", &BoneWeight::boneIndex1)
        .Field("boneIndex2", &BoneWeight::boneIndex2)
        .Field("boneIndex3", &BoneWeight::boneIndex3)
        .Field("weight0", &BoneWeight::weight0)
        .Field("weight1", &BoneWeight::weight1)
        .Field("weight2", &BoneWeight::weight2)
        .Field("weight3", &BoneWeight::weight3);

    // The geometry arrays are bound straight to the mesh's fields, without a setter that could
    // check them. It is up to the script to keep per-vertex arrays such as normals and uv in step
    // with vertices, and triangles within the vertex count. vertexCount and bounds come from the
    // mesh and cannot be assigned.
    bridge::Class<Mesh>(lua, "Mesh")
        .Base<Asset>()
        .Static("new", [] { return std::make_shared<Mesh>("Mesh"); })
        .Field("vertices", &Mesh::vertices)
        .Field("normals", &Mesh::normals)
        .Field("uv", &Mesh::uv)
        .Field("colors", &Mesh::colors)
        .Field("triangles", &Mesh::triangles)
        .Field("bindposes", &Mesh::bindposes)
        .Field("boneWeights", &Mesh::boneWeights)
        .Property("vertexCount", &Mesh::VertexCount)
        .Property("bounds", &Mesh::GetBounds)
        .Method("Clear", &Mesh::Clear);

    bridge::Class<Sprite>(lua, "Sprite")
        .Base<Asset>()
        .Property("rect", &Sprite::GetRect)
        .Property("pivot", &Sprite::Pivot)
        .Property("pixelsPerUnit", &Sprite::PixelsPerUnit)
        .Property("texture", &Sprite::GetTexture);

    bridge::Class<SpriteAtlas>(lua, "SpriteAtlas")
        .Base<Asset>()
        .Property("texture", &SpriteAtlas::GetTexture)
        .Property("spriteMaterial", &SpriteAtlas::GetMaterial, &SpriteAtlas::SetMaterial)
        .Property("spriteCount", &SpriteAtlas::SpriteCount)
        .Method("GetSprite", &SpriteAtlas::GetSprite)
        .Method("GetSprites", &SpriteAtlas::GetSprites);

    // A set of named values that a script fills and gives to Renderer.SetPropertyBlock. new
    // returns it by value, unlike materials and meshes, which are shared objects. Clear makes one
    // block reusable for several renderers.
    bridge::Class<MaterialPropertyBlock>(lua, "MaterialPropertyBlock")
        .Static("new", [] { return MaterialPropertyBlock{}; })
        .Property("isEmpty", &MaterialPropertyBlock::IsEmpty)
        .Method("Clear", &MaterialPropertyBlock::Clear)
        .Method("SetFloat", &MaterialPropertyBlock::SetFloat)
        .Method("SetVector", &MaterialPropertyBlock::SetVector)
        .Method("SetColor", &MaterialPropertyBlock::SetColor)
        .Method("SetMatrix", &MaterialPropertyBlock::SetMatrix)
        .Method("SetTexture", &MaterialPropertyBlock::SetTexture)
        .Method("SetVectorArray", &MaterialPropertyBlock::SetVectorArray)
        .Method("GetFloat", &MaterialPropertyBlock::GetFloat)
        .Method("GetVector", &MaterialPropertyBlock::GetVector)
        .Method("GetColor", &MaterialPropertyBlock::GetColor)
        .Method("GetMatrix", &MaterialPropertyBlock::GetMatrix)
        .Method("GetTexture", &MaterialPropertyBlock::GetTexture)
        .Method("GetVectorArray", &MaterialPropertyBlock::GetVectorArray);

    // One entry of the LightmapSettings.lightmaps list, with a colour and a direction map.
    bridge::Class<LightmapData>(lua, "LightmapData")
        .Static("new", [] { return LightmapData{}; })
        .Field("lightmapColor", &LightmapData::lightmapColor)
        .Field("lightmapDir", &LightmapData::lightmapDir);
    struct LightmapSettingsFace {};
    // The list is read and written as a whole. To change one entry, a script reads lightmaps,
    // edits the table and assigns it back, which is the step that calls SetLightmaps.
    bridge::Class<LightmapSettingsFace>(lua, "LightmapSettings")
        .StaticProperty(
            "lightmaps", [] { return LightmapSettings::GetLightmaps(); },
            [](std::vector<LightmapData> l) { LightmapSettings::SetLightmaps(std::move(l)); });

    struct GraphicsFace {};
    bridge::Class<GraphicsFace>(lua, "Graphics")
        .Static(
            "Blit",
            [](const Texture2D& source, Texture2D& destination, const Material* material) {
                // The material is a pointer because it may be absent: Graphics.Blit(a, b) passes
                // null. Source and destination are references and must both be given.
                Graphics::Blit(source, destination, material);
            },
            bridge::Defaults(nullptr));
    struct SystemInfoFace {};
    bridge::Class<SystemInfoFace>(lua, "SystemInfo").StaticProperty("supportsImageEffects", [] {
        return SystemInfo::SupportsImageEffects();
    });

    // This and the next three tables give scripts names for enum values, so that they write
    // CameraClearFlags.Depth and not a number. A value added to the C++ enum stays unknown to
    // scripts until it is listed here as well.
    bridge::EnumTable<CameraClearFlags>(lua, "CameraClearFlags")
        .Value("Skybox", CameraClearFlags::Skybox)
        .Value("SolidColor", CameraClearFlags::SolidColor)
        .Value("Depth", CameraClearFlags::Depth)
        .Value("Nothing", CameraClearFlags::Nothing);
    bridge::EnumTable<LineTextureMode>(lua, "LineTextureMode")
        .Value("Stretch", LineTextureMode::Stretch)
        .Value("Tile", LineTextureMode::Tile)
        .Value("DistributePerSegment", LineTextureMode::DistributePerSegment)
        .Value("RepeatPerSegment", LineTextureMode::RepeatPerSegment);
    bridge::EnumTable<ParticleSystemSimulationSpace>(lua, "ParticleSystemSimulationSpace")
        .Value("Local", ParticleSystemSimulationSpace::Local)
        .Value("World", ParticleSystemSimulationSpace::World);
    bridge::EnumTable<ParticleSystemStopBehavior>(lua, "ParticleSystemStopBehavior")
        .Value("StopEmittingAndClear", ParticleSystemStopBehavior::StopEmittingAndClear)
        .Value("StopEmitting", ParticleSystemStopBehavior::StopEmitting);
    bridge::Class<ParticleBurst>(lua, "ParticleBurst")
        .Static("new",
                [](float time, int count) {
                    // Time first, then count: ParticleBurst.new(0.5, 20) describes 20 particles at
                    // time 0.5.
                    return ParticleBurst{time, count};
                })
        .Field("time", &ParticleBurst::time)
        .Field("count", &ParticleBurst::count);

    // Filled by Physics and Collider raycasts; there is no new for scripts. The collider is held
    // through a handle, so the getters unwrap it with Get() or test it first. On a miss the hit
    // has no collider, and collider, transform and rigidbody then read as null instead of
    // following an empty handle.
    bridge::Class<RaycastHit>(lua, "RaycastHit")
        .Field("point", &RaycastHit::point)
        .Field("normal", &RaycastHit::normal)
        .Field("distance", &RaycastHit::distance)
        .Property("collider", [](const RaycastHit& h) { return h.collider.Get(); })
        .Property(
            "transform",
            [](const RaycastHit& h) { return h.collider ? &h.collider->GetTransform() : nullptr; })
        .Property("rigidbody", [](const RaycastHit& h) {
            // Null has two causes here: no collider in the hit, or a collider with no rigidbody
            // attached.
            return h.collider ? h.collider->AttachedRigidbody() : nullptr;
        });
}

// Adds to a class object it is given and does not create one; AddEngineRenderClasses pairs it with
// Camera. The matrices and pixel sizes are read-only, as the engine derives them. targetTexture is
// stored in a handle, so the getter unwraps it to a pointer and the setter accepts null to clear
// it.
void BindCameraMembers(bridge::Class<Camera>& c) {
    c.StaticProperty("main", [] { return Camera::Main(); })
        .StaticProperty("allCameras", [] { return Camera::AllCameras(); })
        .Property("aspect", &Camera::Aspect)
        .Property("pixelWidth", &Camera::PixelWidth)
        .Property("pixelHeight", &Camera::PixelHeight)
        .Property("pixelRect", &Camera::PixelRect)
        .Property("worldToCameraMatrix", &Camera::WorldToCameraMatrix)
        .Property("cameraToWorldMatrix", &Camera::CameraToWorldMatrix)
        .Property("projectionMatrix", &Camera::ProjectionMatrix)
        .Property(
            "targetTexture", [](const Camera& cam) { return cam.targetTexture.Get(); },
            [](Camera& cam, Texture2D* t) { cam.targetTexture = t; })
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
        .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
        .Method("ViewportPointToRay", &Camera::ViewportPointToRay)
        .Method("Render", [](Camera& cam) {
            // Render draws into the target texture and does nothing when none is set. The pointer
            // is fetched once and tested, so the call below always has a texture to write to.
            if (Texture2D* t = cam.targetTexture.Get()) cam.Render(*t);
        });
}

// Members bound on Renderer itself, with the mesh, skinned, particle and line renderers registered
// after it in AddEngineRenderClasses. isVisible is worked out afresh at each read by asking the
// cameras, so its cost grows with their number; scripts that need it often in one frame do well to
// keep the result.
void BindRendererMembers(bridge::Class<Renderer>& c) {
    c.Property("material", &Renderer::GetMaterial, &Renderer::SetMaterial)
        .Property("sharedMaterial", &Renderer::SharedMaterial, &Renderer::SetSharedMaterial)
        .Property("materials", &Renderer::GetMaterials, &Renderer::SetMaterials)
        .Property("bounds", &Renderer::GetBounds)
        .Property("isVisible",
                  [](const Renderer& r) {
                      // The layer test comes first, and && skips the bounds test for cameras that
                      // do not draw this layer. One camera that passes both is enough, so the loop
                      // stops there.
                      for (Camera* cam : Camera::AllCameras())
                          if (cam->DrawsLayer(r.Owner().Layer()) && cam->Sees(r.GetBounds()))
                              return true;
                      // Also the answer when there are no cameras at all.
                      return false;
                  })
        .Method("SetPropertyBlock", &Renderer::SetPropertyBlock)
        .Method("GetPropertyBlock", &Renderer::GetPropertyBlock)
        .Method("HasPropertyBlock", &Renderer::HasPropertyBlock);
}

// BakeMesh writes the current pose into a mesh supplied by the script, so one mesh can be reused
// from call to call. Without a shared mesh it returns with the output untouched. Only vertices,
// uv, colors and triangles are replaced; other fields, normals among them, keep what they held
// before.
void BindSkinnedMembers(bridge::Class<SkinnedMeshRenderer>& c) {
    c.Method("BakeMesh", [](const SkinnedMeshRenderer& r, Mesh& out) {
        if (const Mesh* m = r.sharedMesh.Get()) {
            // Only the positions depend on the pose and come from the renderer. The other three
            // arrays are copied from the shared mesh, whose triangle indices refer to the same
            // vertex order.
            out.vertices = r.BakeVertices();
            out.uv = m->uv;
            out.colors = m->colors;
            out.triangles = m->triangles;
        }
    });
}

// Called without an argument, Play, Stop, Pause, Clear and IsAlive pass true; for Stop that means
// the child systems are included. Stop has a second form with an explicit
// ParticleSystemStopBehavior, and there the children flag must be written out because it comes
// first. Emit and Simulate have no defaults, so scripts give every argument.
void BindParticleSystemMembers(bridge::Class<ParticleSystem>& c) {
    c.Method("Play", &ParticleSystem::Play, bridge::Defaults(true))
        .Method(
            "Stop", [](ParticleSystem& s, bool withChildren) { s.Stop(withChildren); },
            bridge::Defaults(true))
        .Method("Stop", [](ParticleSystem& s, bool withChildren,
                           ParticleSystemStopBehavior b) { s.Stop(withChildren, b); })
        .Method("Pause", &ParticleSystem::Pause, bridge::Defaults(true))
        .Method("Clear", &ParticleSystem::Clear, bridge::Defaults(true))
        .Method("IsAlive", &ParticleSystem::IsAlive, bridge::Defaults(true))
        .Method("Emit", &ParticleSystem::Emit)
        .Method("Simulate", &ParticleSystem::Simulate)
        .Property("isPlaying", &ParticleSystem::IsPlaying)
        .Property("isPaused", &ParticleSystem::IsPaused)
        .Property("isStopped", &ParticleSystem::IsStopped)
        .Property("isEmitting", &ParticleSystem::IsEmitting)
        .Property("particleCount", &ParticleSystem::ParticleCount)
        .Property("time", &ParticleSystem::Time);
}

// SetVertexCount is a second name for the positionCount setter, so both have the same effect.
// SetWidth and SetColors are shorthands that assign a start and an end value together.
void BindLineRendererMembers(bridge::Class<LineRenderer>& c) {
    c.Property("positionCount", &LineRenderer::PositionCount, &LineRenderer::SetPositionCount)
        .Method("SetVertexCount", &LineRenderer::SetPositionCount)
        .Method("SetPosition", &LineRenderer::SetPosition)
        .Method("GetPosition", &LineRenderer::GetPosition)
        .Method("SetPositions", &LineRenderer::SetPositions)
        .Method("GetPositions", [](const LineRenderer& l) { return l.GetPositions(); })
        .Method("SetWidth",
                [](LineRenderer& l, float start, float end) {
                    // Both ends are set in one call: l:SetWidth(1, 0) gives a line that tapers
                    // from 1 to nothing. An even line needs the same number twice.
                    l.startWidth = start;
                    l.endWidth = end;
                })
        .Method("SetColors", [](LineRenderer& l, Color start, Color end) {
            l.startColor = start;
            l.endColor = end;
        });
}

// Raycast tests this one collider, whereas Physics.Raycast searches the scene. maxDistance has no
// default here and must be passed.
void BindColliderMembers(bridge::Class<Collider>& c) {
    c.Property("bounds", &Collider::GetBounds)
        .Property("attachedRigidbody", &Collider::AttachedRigidbody)
        .Method("Raycast", [](const Collider& col, const Ray& ray, float maxDistance) {
            RaycastHit hit;
            // An inactive or disabled collider counts as a miss, and && keeps its Raycast from
            // running at all. hit then stays as constructed, and the script still receives two
            // values, so it has to check the flag first.
            const bool got = col.IsActiveAndEnabled() && col.Raycast(ray, maxDistance, hit);
            return std::tuple<bool, RaycastHit>(got, hit);
        });
}

// Raycast and RaycastAll share their defaults: a distance of 1e30, which is in practice unlimited,
// and the default layers. Raycast(ray, 10) shortens the distance and keeps the default mask; to
// choose layers, a script must give the distance too, because the mask comes last.
void RegisterPhysicsLua(bridge::LuaState& lua) {
    struct PhysicsFace {};
    bridge::Class<PhysicsFace>(lua, "Physics")
        .Constant("DefaultRaycastLayers", Physics::kDefaultRaycastLayers)
        .Constant("AllLayers", Physics::kAllLayers)
        // Lua has no out parameters: the hit comes back beside the flag.
        .Static(
            "Raycast",
            [](const Ray& ray, float maxDistance, int layerMask) {
                RaycastHit hit;
                const bool got = Physics::Raycast(ray, hit, maxDistance, layerMask);
                // The flag comes first, so that if Physics.Raycast(ray) then works directly and a
                // caller that wants details takes the second value.
                return std::tuple<bool, RaycastHit>(got, hit);
            },
            bridge::Defaults(1e30f, Physics::kDefaultRaycastLayers))
        .Static(
            "RaycastAll",
            [](const Ray& ray, float maxDistance, int layerMask) {
                // Returns the hits as a list with no flag beside it; a script checks for an empty
                // list instead.
                return Physics::RaycastAll(ray, maxDistance, layerMask);
            },
            bridge::Defaults(1e30f, Physics::kDefaultRaycastLayers))
        .StaticProperty(
            "queriesHitTriggers",
            [] {
                Physics* p = Physics::Current();
                // With no current Physics there is nothing to ask, so the property reads as true.
                return p ? p->queriesHitTriggers : true;
            },
            [](bool on) {
                // Without a current Physics the assignment is dropped, and a later read still
                // gives true. The setting belongs to the Physics object, so scripts should set it
                // once one exists.
                if (Physics* p = Physics::Current()) p->queriesHitTriggers = on;
            });
}

}  // namespace

// The one function here that other files call. General types stand ahead of specific ones:
// Renderer before MeshRenderer, Collider before BoxCollider, SkeletonRenderer before
// SkeletonAnimation.
void AddEngineRenderClasses(ClassTable& t) {
    // The math and asset functions come first because the camera, renderer and collider members
    // below use their types, such as Ray, Matrix4x4, Material and RaycastHit. A Component entry
    // without a function adds no members of its own from this file. A new component gets a line
    // here, plus a Bind function if scripts need more than that.
    t.Script(&RegisterMathLua)
        .Script(&RegisterAssetsLua)
        .Component<Camera>(&BindCameraMembers)
        .Component<Renderer>(&BindRendererMembers)
        .Component<MeshFilter>()
        .Component<MeshRenderer>()
        .Component<SkinnedMeshRenderer>(&BindSkinnedMembers)
        .Component<ParticleSystem>(&BindParticleSystemMembers)
        .Component<ParticleSystemRenderer>()
        .Component<LineRenderer>(&BindLineRendererMembers)
        .Component<Collider>(&BindColliderMembers)
        .Component<BoxCollider>()
        .Component<SphereCollider>()
        .Component<CapsuleCollider>()
        .Component<MeshCollider>()
        .Component<Rigidbody>()
        .Script(&RegisterPhysicsLua)
        .Component<SkeletonRenderer>()
        .Component<SkeletonAnimation>()
        .Component<SkeletonGraphic>();
}

}  // namespace shell
