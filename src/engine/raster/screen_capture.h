#pragma once
// Pictures of the screen: everything the runtime's draw sources show (draw_list.h), drawn by
// the rasterizer into a texture of the screen's size and written as PNG.
//
// The command line writes one at a chosen frame; scripts ask with CaptureScreenshot, which is
// carried out at the end of the frame (so the frame's GUI pass is in it) and writes below the
// persistent data directory. A file is written whole or not at all (an atomic replace), so a
// crash never leaves half a picture.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/color.h"

namespace engine {

class Runtime;
class Texture2D;

class ScreenCapture {
  public:
    // The colour a frame starts from (what a camera clears to).
    static constexpr Color kClearColor{0, 0, 0, 1};

    // Draws the frame as it stands into a new texture of width × height.
    static std::unique_ptr<Texture2D> Render(const Runtime& runtime, int width, int height);
    // The same at the current App's screen size (the engine's default screen without one).
    static std::unique_ptr<Texture2D> Render(const Runtime& runtime);

    // Why a picture cannot be written at `path`, or "" when it can: the path must name a file
    // (not a directory) whose folder exists and is writable.
    static std::string CheckTarget(const std::filesystem::path& path);
    // Renders and writes now; on failure logs one error line and answers false.
    static bool Write(const Runtime& runtime, const std::filesystem::path& path);

    // The scripts' operation: queues a picture for the end of the current frame. A relative
    // name lands below the persistent data directory; an absolute one, or one that climbs
    // out with "..", is refused with a log line.
    static void CaptureScreenshot(const std::string& filename, int superSize = 1);
    // Writes what was queued (the runtime calls this at the end of every frame).
    static void WriteQueued(Runtime& runtime);
};

}  // namespace engine
