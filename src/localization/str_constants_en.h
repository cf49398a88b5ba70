#pragma once
// English texts of the loading screen; also the table for any language without one of its own.

#include "localization/str_constants.h"

namespace shell {

class StrConstants_En final : public StrConstants {
  protected:
    void InitStrDic() override;
};

}  // namespace shell
