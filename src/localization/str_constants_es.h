#pragma once
// Spanish texts of the loading screen.

#include "localization/str_constants.h"

namespace shell {

class StrConstants_Es final : public StrConstants {
  protected:
    void InitStrDic() override;
};

}  // namespace shell
