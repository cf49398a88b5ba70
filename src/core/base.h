#pragma once
// Base of the shell's components: gives them the facade (the manager registry).

#include "engine/behaviour.h"

namespace shell {

class AppFacade;

class Base : public engine::Behaviour {
  public:
    // The facade, cached on first access.
    AppFacade& facade();

  private:
    AppFacade* m_Facade = nullptr;
};

}  // namespace shell
