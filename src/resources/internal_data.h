#pragma once
// Keeps the first-launch marker and answers whether the installed resources are complete.
// The text and template tables are never filled by the shell, so every lookup misses.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "engine/class_description.h"

namespace engine {
class ObjectTemplate;
}

namespace shell {

class InternalData : public Base {
  public:
    // The last InternalData created (cleared when it is destroyed).
    static InternalData* instance;
    static inline bool downloadEx = false;
    static inline bool obbex = false;

    InternalData();
    ~InternalData() override;

    // The text for the key, or the empty text.
    std::string GetStrData(std::string_view key) const;
    // The object template for the key, or nullptr.
    std::shared_ptr<const engine::ObjectTemplate> GetTemplate(std::string_view key) const;
    static bool IsResComplete() { return true; }
    void InitData() {}

    // Writes 1 under "FirstEnter" in the settings store, saves it and clears downloadEx.
    void Start() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("InternalData").Base(engine::kClass<Base>);
    }

    std::map<std::string, std::string, std::less<>> strData;
    std::map<std::string, std::shared_ptr<const engine::ObjectTemplate>, std::less<>> templateData;
    std::vector<std::shared_ptr<const engine::ObjectTemplate>> templateList;
};

}  // namespace shell
