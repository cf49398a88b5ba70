#pragma once
// German texts of the loading screen.

#include "localization/str_constants.h"

namespace shell {

class StrConstants_De final : public StrConstants {
  protected:
    void InitStrDic() override;
};

}  // namespace shell
