#pragma once
// An object template (what the tools call a prefab): the JSON tree of one scene object with its
// components and children, read once and instantiated any number of times (Object::Instantiate).
// See docs/scene-format.md.

#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace engine {

class ObjectTemplate {
  public:
    // Reads the text of a template file. The error text is the one line to log: it names
    // `source` and the fault. Faults inside the tree (unknown types and fields, bad references)
    // show when the template is instantiated.
    static base::Result<std::shared_ptr<const ObjectTemplate>> Parse(std::string_view text,
                                                                     std::string source);
    // From an already parsed tree (the object node).
    static base::Result<std::shared_ptr<const ObjectTemplate>> FromJson(base::Json tree,
                                                                        std::string source);

    const std::string& Name() const { return name_; }
    const std::string& Source() const { return source_; }
    // An array holding the one object node.
    const base::Json& Nodes() const { return nodes_; }

  private:
    ObjectTemplate() = default;
    std::string name_;
    std::string source_;
    base::Json nodes_;
};

}  // namespace engine
