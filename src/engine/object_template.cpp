/*
 * Turns a JSON object node into a shared, read-only ObjectTemplate. Parse handles the text and
 * passes the tree to FromJson, which checks only that the top is an object; both word their
 * failures through Fault.
 */
#include "engine/object_template.h"

namespace engine {

namespace {
std::string Fault(const std::string& source, const std::string& fault) {
    return "Malformed object template " + source + ": " + fault;
}
}  // namespace

base::Result<std::shared_ptr<const ObjectTemplate>> ObjectTemplate::Parse(std::string_view text,
                                                                          std::string source) {
    auto parsed = base::ParseJson(text);
    if (!parsed.Ok())
        return base::Result<std::shared_ptr<const ObjectTemplate>>::Fail(
            Fault(source, parsed.error));
    return FromJson(std::move(parsed.value), std::move(source));
}

base::Result<std::shared_ptr<const ObjectTemplate>> ObjectTemplate::FromJson(base::Json tree,
                                                                             std::string source) {
    using R = base::Result<std::shared_ptr<const ObjectTemplate>>;
    if (!tree.is_object()) return R::Fail(Fault(source, "expected an object node at the top"));
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<ObjectTemplate> t(new ObjectTemplate());
    // Must run before the tree is moved below. A missing or non-string name leaves the template's
    // name empty.
    if (auto n = tree.find("name"); n != tree.end() && n->is_string())
        t->name_ = n->get<std::string>();
    t->source_ = std::move(source);
    t->nodes_ = base::Json::array({std::move(tree)});
    return R(std::shared_ptr<const ObjectTemplate>(std::move(t)));
}

}  // namespace engine
