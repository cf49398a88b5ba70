#pragma once
// Traditional Chinese texts of the loading screen.

#include "localization/str_constants.h"

namespace shell {

class StrConstants_Zhtw final : public StrConstants {
  protected:
    void InitStrDic() override;
};

}  // namespace shell
