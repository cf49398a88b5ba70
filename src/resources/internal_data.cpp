/*
 * Keeps a static pointer to the latest instance, answers table lookups with an empty result on a
 * miss, and writes the first-launch marker at start.
 */
#include "resources/internal_data.h"

#include "engine/app.h"

namespace shell {

InternalData* InternalData::instance = nullptr;

InternalData::InternalData() {
    instance = this;
}

InternalData::~InternalData() {
    // A newer object may have taken the pointer over, so it is cleared only while it still points
    // here.
    if (instance == this) instance = nullptr;
}

void InternalData::OnDestroy() {
    if (instance == this) instance = nullptr;
}

std::string InternalData::GetStrData(std::string_view key) const {
    auto it = strData.find(key);
    return it == strData.end() ? std::string() : it->second;
}

std::shared_ptr<const engine::ObjectTemplate> InternalData::GetTemplate(
    std::string_view key) const {
    auto it = templateData.find(key);
    return it == templateData.end() ? nullptr : it->second;
}

void InternalData::Start() {
    // Without a current App nothing is saved, but downloadEx is still cleared below.
    if (engine::App* app = engine::App::Current()) {
        app->Settings().SetInt("FirstEnter", 1);
        app->Settings().Save();
    }
    downloadEx = false;
}

}  // namespace shell
