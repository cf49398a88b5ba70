#pragma once
// French texts of the loading screen.

#include "localization/str_constants.h"

namespace shell {

class StrConstants_Fr final : public StrConstants {
  protected:
    void InitStrDic() override;
};

}  // namespace shell
