#pragma once
// A full-screen grey-out of the camera's picture: after the camera has drawn, the picture goes
// through a material of the grey-out shader with "_LuminosityAmount" set to grayScaleAmount
// (0 the normal picture, 1 all grey). Without a shader the picture passes unchanged.

#include <memory>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/material.h"
#include "engine/render_hooks.h"
#include "engine/shader.h"

namespace shell {

class CameraEffect : public engine::Behaviour, public engine::ImageEffect {
  public:
    static constexpr float VALUE = 0.82f;
    static constexpr const char* kLuminosityAmount = "_LuminosityAmount";
    // The name of the grey-out shader the shell's software image program stands for.
    static constexpr const char* kGrayScaleShader = "Custom/GrayScaleEffect";

    engine::Handle<engine::Shader> curShader;
    float grayScaleAmount = 0;

    // The material made from curShader on first use (nullptr without a shader).
    engine::Material* material();
    void Show() { grayScaleAmount = VALUE; }
    void Hide() { grayScaleAmount = 0; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnRenderImage(engine::Texture2D& source, engine::Texture2D& destination) override;

    // Makes sure the grey-out shader has its image program (luminance mixed in by the amount).
    static void InstallGrayScaleProgram();

    template <class D>
    static void Describe(D& d) {
        d.Name("CameraEffect").Base(engine::kClass<engine::Behaviour>);
        d.Field("curShader", &CameraEffect::curShader);
        d.Field("grayScaleAmount", &CameraEffect::grayScaleAmount);
    }

  private:
    std::unique_ptr<engine::Material> curMaterial_;
};

}  // namespace shell
