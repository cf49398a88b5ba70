#pragma once
// Screen size and sleep settings of the (headless) display. The size comes from the device
// profile; nothing is drawn, but layout code and the scripts read it like a phone's screen.

namespace engine {

class Screen {
  public:
    // Sleep timeout values with a meaning of their own, as the engine defines them.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    Screen() = default;
    Screen(int width, int height, float dpi) : width_(width), height_(height), dpi_(dpi) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    float Dpi() const { return dpi_; }
    // Non-positive sizes are ignored: a screen always has an area.
    void SetResolution(int width, int height);
    void SetDpi(float dpi);

    // Seconds of inactivity before the device dims, or kNeverSleep / kSystemSetting.
    int SleepTimeout() const { return sleepTimeout_; }
    void SetSleepTimeout(int value) { sleepTimeout_ = value; }

  private:
    int width_ = 1920;
    int height_ = 1080;
    float dpi_ = 320.0f;
    int sleepTimeout_ = kSystemSetting;
};

}  // namespace engine
