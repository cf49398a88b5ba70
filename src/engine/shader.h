#pragma once
// A shader by name. Shaders run on no GPU here: a shader is a name that materials carry, a
// default render queue, whether the device supports it, and optionally a software image
// program, which is what Graphics::Blit does through a material of this shader. Shaders are
// process-wide and live for the whole process, like the built-in shaders of an engine; the
// first Find of a name makes it.
//
// Scene and template fields holding a shader carry its name as a string.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/field_codec.h"
#include "engine/object.h"

namespace engine {

class Material;
class Texture2D;

class Shader final : public Object {
    struct PassKey {};

  public:
    // Reads `source`, writes `destination` (of the same size), with the material's properties.
    using ImageProgram =
        std::function<void(const Texture2D& source, Texture2D& destination, const Material&)>;

    Shader(PassKey, std::string name);

    // The shader of that name (made on first use); nullptr for an empty name.
    static Shader* Find(std::string_view name);

    const std::string& Name() const override { return name_; }
    bool IsSupported() const { return supported_; }
    // Devices that cannot run a shader report it here (tests stand in for such a device).
    void SetSupported(bool supported) { supported_ = supported; }
    // The queue a material of this shader draws in unless it sets its own: 3000 (transparent)
    // for the UI, sprite, particle and transparent families, else 2000 (opaque geometry).
    int RenderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    const ImageProgram& GetImageProgram() const { return program_; }
    void SetImageProgram(ImageProgram program) { program_ = std::move(program); }

  private:
    std::string name_;
    bool supported_ = true;
    int renderQueue_ = 2000;
    ImageProgram program_;
};

// A shader field is written as the shader's name (null or "" for none).
template <>
struct FieldCodec<Handle<Shader>> {
    static Handle<Shader> Read(const base::Json& v, RefReader&);
    static base::Json Write(const Handle<Shader>& h, RefWriter&);
};

}  // namespace engine
