#pragma once
// The engine's rendering, particles and physics as the scripts know them: Vector4, Matrix4x4,
// Ray, Plane, Bounds, Random, the assets Texture2D, Material, Mesh, Shader, SpriteAtlas and
// Sprite, MaterialPropertyBlock, Camera, Renderer, MeshFilter, MeshRenderer,
// SkinnedMeshRenderer, LightmapData and LightmapSettings, Graphics, SystemInfo, ParticleSystem,
// ParticleSystemRenderer, LineRenderer, the colliders, Rigidbody, Physics and RaycastHit, the
// skeleton components, Canvas and CanvasRenderer. The full list is docs/script-api.md.

namespace shell {

class ClassTable;

// Their entries, components registered for scenes and templates as well (after the engine's
// object classes, before the toolkit's, which name Renderer and the assets).
void AddEngineRenderClasses(ClassTable& t);

}  // namespace shell
