/*
 * Answers a photo request from the profile's pick script: only a success goes back to the game as
 * a host message, while other outcomes are just journaled.
 */
#include "device/gallery_host.h"

#include "device/account_sign_in_host.h"
#include "device/android_host_classes.h"
#include "device/device.h"

namespace device {

GalleryHost::GalleryHost(Device& device)
    : device_(device), pick_(device.Profile().Service("gallery").Script("pick")) {}

void GalleryHost::StartTakePhoto() {
    ServiceAnswer backOut;
    backOut.outcome = Outcome::Cancel;
    const ServiceAnswer a = pick_.Next(backOut);
    if (!a.Is(Outcome::Success)) {
        device_.Record("answer", AndroidHostClasses::kGalleryActivity, "StartTakePhoto",
                       base::Json::array(), a.ToJson(), "nothing picked");
        return;
    }
    const std::string path =
        a.Value("path", (device_.GetApp().Home().FilesDir() / "picked.jpg").string());
    device_.Deliver(a, AnswerThread::Host, [this, a, path] {
        // A text given in the answer replaces the path as the message body; without a path the
        // answer names picked.jpg in the app's files directory.
        device_.SendHostMessage(device_.AccountSignIn().Receiver(), "onPickPhoto",
                                a.hasText ? a.text : path);
    });
}

}  // namespace device
