/*
 * Turns what the runtime's draw sources show into a PNG file, either at once through Write or at
 * the end of the frame through a queue held by the Runtime. Write checks the path, renders at the
 * screen's size and then writes the file. CaptureScreenshot only validates a script's name and
 * queues the path; WriteQueued later hands each queued path to Write. Failures are reported
 * through the log.
 */
#include "engine/raster/screen_capture.h"

#include <unistd.h>

#include <system_error>

#include "base/files.h"
#include "engine/app.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/raster/rasterizer.h"
#include "engine/runtime.h"
#include "engine/screen.h"
#include "engine/texture2d.h"

namespace engine {

namespace fs = std::filesystem;

std::unique_ptr<Texture2D> ScreenCapture::Render(const Runtime& runtime, int width, int height) {
    auto picture = std::make_unique<Texture2D>("Screenshot", width, height);
    Rasterizer::Clear(*picture, kClearColor);
    DrawList list;
    runtime.Drawing().Collect(list, DrawTarget{picture->Width(), picture->Height()});
    Rasterizer::Draw(list, *picture);
    return picture;
}

std::unique_ptr<Texture2D> ScreenCapture::Render(const Runtime& runtime) {
    Screen fallback;
    App* app = App::Current();
    // The reference may name `fallback`, so that object has to live until the sizes are read.
    const Screen& screen = app ? app->Screen() : fallback;
    return Render(runtime, screen.Width(), screen.Height());
}

std::string ScreenCapture::CheckTarget(const fs::path& path) {
    if (path.empty()) return "no file name";
    // The error_code overloads keep a failing lookup from throwing; it then counts as "not a
    // directory" or "not there".
    std::error_code ec;
    if (fs::is_directory(path, ec)) return path.string() + " is a directory";
    // A bare name such as "shot.png" has an empty parent path, which stands for the current
    // folder.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return "its folder " + folder.string() + " does not exist";
    if (::access(folder.c_str(), W_OK) != 0)
        return "its folder " + folder.string() + " is not writable";
    if (fs::exists(path, ec) && ::access(path.c_str(), W_OK) != 0)
        return path.string() + " is not writable";
    return {};
}

bool ScreenCapture::Write(const Runtime& runtime, const fs::path& path) {
    // Checked first, so a path that cannot work costs no rendering.
    if (std::string why = CheckTarget(path); !why.empty()) {
        Log::Error("Screenshot not written to " + path.string() + ": " + why);
        return false;
    }
    const auto picture = Render(runtime);
    const base::Status written = base::WriteAtomic(path, picture->EncodePng());
    if (!written) {
        Log::Error("Screenshot not written to " + path.string() + ": " + written.Error());
        return false;
    }
    Log::Info("Screenshot written to " + path.string() + " (" + std::to_string(picture->Width()) +
              "x" + std::to_string(picture->Height()) + ")");
    return true;
}

void ScreenCapture::CaptureScreenshot(const std::string& filename, int superSize) {
    Runtime* runtime = Runtime::Current();
    App* app = App::Current();
    if (!runtime || !app) {
        Log::Error("ScreenCapture.CaptureScreenshot(\"" + filename + "\"): no running application");
        return;
    }
    if (superSize > 1)
        Log::Warning("ScreenCapture.CaptureScreenshot: superSize " + std::to_string(superSize) +
                     " is not supported; the picture has the screen's size");
    const fs::path name(filename);
    bool climbs = false;
    // Compared part by part: "a..b.png" passes, while "a/../b.png" is refused although it would
    // end up inside.
    for (const auto& part : name)
        if (part == "..") climbs = true;
    if (filename.empty() || name.is_absolute() || climbs) {
        Log::Error("ScreenCapture.CaptureScreenshot(\"" + filename +
                   "\"): the name must be a relative path below the persistent data directory");
        return;
    }
    runtime->QueueScreenshot(fs::path(app->PersistentDataPath()) / name);
}

void ScreenCapture::WriteQueued(Runtime& runtime) {
    for (const fs::path& path : runtime.TakeQueuedScreenshots()) {
        std::error_code ec;
        // Scripts name sub-folders of their own below the data directory.
        if (path.has_parent_path() && !fs::exists(path.parent_path(), ec))
            fs::create_directories(path.parent_path(), ec);
        // The answer is dropped because Write has logged any failure, and the next picture is
        // still tried. A folder that could not be created shows up there as a missing one.
        Write(runtime, path);
    }
}

}  // namespace engine
