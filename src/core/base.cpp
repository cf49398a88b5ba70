/*
 * Gives each component the one static facade, so the cached pointer needs no refresh.
 */
#include "core/base.h"

#include "core/app_facade.h"

namespace shell {

AppFacade& Base::facade() {
    if (!m_Facade) m_Facade = &AppFacade::Instance();
    return *m_Facade;
}

}  // namespace shell
