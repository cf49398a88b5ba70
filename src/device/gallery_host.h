#pragma once
// The host's photo picker (com.game.framework.GalleryActivity) on the stand-in phone: the
// player picks a photo, answered with the host message onPickPhoto carrying the picked file's
// path, or backs out, answered with nothing. The profile's "gallery" key scripts "pick"
// (success with "path"; cancel, the default, and failure: no answer).

#include <string>

#include "device/service_answer.h"

namespace device {

class Device;

class GalleryHost {
  public:
    explicit GalleryHost(Device& device);
    void StartTakePhoto();

  private:
    Device& device_;
    AnswerScript pick_;
};

}  // namespace device
