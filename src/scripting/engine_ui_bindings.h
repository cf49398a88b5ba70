#pragma once
// The engine UI's classes the scripts use: pointer input (Input), the event system and its
// pointer data, canvases and their scaler, canvas renderers, graphics, images, texts, mesh
// effects, rectangle masks, scroll rects, polygon colliders, the rect-transform utilities,
// and the assets they show (Texture2D, Sprite, SpriteAtlas) with Vector4.

namespace shell {

class ClassTable;

void AddEngineUIClasses(ClassTable& t);

}  // namespace shell
