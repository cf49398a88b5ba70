/*
 * Names a procedure by its dynamic class, because typeid(*this) sees the derived type.
 */
#include "core/proc.h"

#include <typeinfo>

#include "engine/component_registry.h"

namespace shell {

std::string Proc::type() const {
    return engine::ComponentRegistry::ShortTypeName(typeid(*this));
}

}  // namespace shell
