#pragma once
// Copies of images through materials (post-processing) and what the device can do.

namespace engine {

class Material;
class Texture2D;

class Graphics {
  public:
    // Fills `destination` from `source`: through the image program of the material's shader
    // when it has one, else a copy (stretched to the destination's size, nearest pixel).
    static void Blit(const Texture2D& source, Texture2D& destination,
                     const Material* material = nullptr);
};

class SystemInfo {
  public:
    // Whether image effects run on this device (true without a runtime).
    static bool SupportsImageEffects();
};

}  // namespace engine
