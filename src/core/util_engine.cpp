// The Util operations that need scene objects, the resolver's paths, the App or the Lua VM.

#include <filesystem>
#include <random>
#include <system_error>

#include "core/app_facade.h"
#include "core/app_paths.h"
#include "core/script_host.h"
#include "core/util.h"
#include "engine/app.h"
#include "engine/component_registry.h"
#include "toolkit/box_collider.h"
#include "toolkit/ui_basic_sprite.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_tweener.h"

namespace shell {
namespace {

// One generator serves both Random overloads, seeded once from random_device on the first draw.
// C++ makes that first construction thread-safe, but each draw changes the generator's state
// without a lock, so draws must not overlap across threads.
std::mt19937_64& Generator() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

}  // namespace

// The distribution includes both of its ends, so max - 1 turns the half-open range into a closed
// one: Random(1, 4) draws 1, 2 or 3. The early return for an empty or reversed range also keeps
// max - 1 from underflowing and the distribution from getting a lower end above its upper one.
int Util::Random(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(Generator());
}

// An equal or reversed range gives min without drawing, so the generator does not advance.
double Util::Random(double min, double max) {
    if (max <= min) return min;
    // nextafter makes the upper bound reachable, as the engine's real range is inclusive.
    std::uniform_real_distribution<double> d(min, std::nextafter(max, max + 1.0));
    // The widened upper end lies just above max, so a draw that lands beyond max is brought back
    // to it.
    return std::min(d(Generator()), max);
}

// The liveness test comes before the transform is touched, so a null or destroyed object gives
// nullptr, just as a path that finds nothing does.
engine::SceneObject* Util::Child(engine::SceneObject* go, std::string_view subnode) {
    if (go == nullptr || !go->IsAlive()) return nullptr;
    engine::Transform* t = go->GetTransform().Find(subnode);
    return t ? &t->Owner() : nullptr;
}

engine::SceneObject* Util::Child(engine::Transform* go, std::string_view subnode) {
    return Child(go ? &go->Owner() : nullptr, subnode);
}

// The search starts at the parent, so for an object Panel/A the subnode "B" finds Panel/B. An
// object at the root has no parent and gives nullptr, even if other root objects carry that name.
engine::SceneObject* Util::Peer(engine::SceneObject* go, std::string_view subnode) {
    if (go == nullptr || !go->IsAlive()) return nullptr;
    engine::Transform* parent = go->GetTransform().Parent();
    if (parent == nullptr) return nullptr;
    engine::Transform* t = parent->Find(subnode);
    return t ? &t->Owner() : nullptr;
}

engine::SceneObject* Util::Peer(engine::Transform* go, std::string_view subnode) {
    return Peer(go ? &go->Owner() : nullptr, subnode);
}

engine::Component* Util::Get(engine::SceneObject* go, std::string_view subnode,
                             std::string_view typeName) {
    engine::SceneObject* o = Child(go, subnode);
    return o ? o->GetComponent(typeName) : nullptr;
}

engine::Component* Util::Add(engine::SceneObject* go, std::string_view typeName) {
    if (go == nullptr || !go->IsAlive()) return nullptr;
    // An unknown name has to be caught before the removal below: it goes straight to AddComponent
    // for the log entry, and no component of the object is destroyed.
    if (engine::ComponentRegistry::Instance().Find(typeName) == nullptr) {
        return go->AddComponent(typeName);  // logs the unknown name
    }
    // DestroyImmediate takes the old components away before the new one is added, so the two never
    // exist side by side and a lookup straight afterwards cannot return an old one.
    for (engine::Component* old : go->GetComponents(typeName))
        engine::Object::DestroyImmediate(old);
    return go->AddComponent(typeName);
}

// Destruction waits for the end of the frame, so code that runs right after this call can still
// find the old children under the transform.
void Util::ClearChild(engine::Transform* go) {
    if (go == nullptr || !go->IsAlive()) return;
    const auto children = go->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        engine::Object::Destroy(&(*it)->Owner());
}

// Greying reaches further than buttons: box colliders and colour tweens are switched off as well,
// while sprites and labels stay enabled and only get their grey flag. The flag is written as
// given, not counted, so one call with false undoes any number of calls with true. It also enables
// every button, collider and colour tween below the object, including those that were disabled
// before the greying.
void Util::GreyObject(engine::SceneObject* obj, bool bGrey) {
    if (obj == nullptr || !obj->IsAlive()) return;
    for (toolkit::UIButton* b : obj->GetComponentsInChildren<toolkit::UIButton>(true))
        b->SetEnabled(!bGrey);
    for (toolkit::BoxCollider* c : obj->GetComponentsInChildren<toolkit::BoxCollider>(true))
        c->SetEnabled(!bGrey);
    for (toolkit::TweenColor* t : obj->GetComponentsInChildren<toolkit::TweenColor>(true))
        t->SetEnabled(!bGrey);
    for (toolkit::UIBasicSprite* s : obj->GetComponentsInChildren<toolkit::UIBasicSprite>(true))
        s->SetIsGrey(bGrey);
    for (toolkit::UILabel* l : obj->GetComponentsInChildren<toolkit::UILabel>(true))
        l->SetIsGrey(bGrey);
}

void Util::ReplaceShader(engine::Transform* trans, std::string_view shaderName) {
    (void)trans;
    (void)shaderName;
}

std::string Util::DataPath() {
    return AppPaths::DownloadedData() + "/";
}

std::string Util::GetRelativePath() {
    return AppPaths::DownloadedDataUrl() + "/";
}

std::string Util::AppContentPath() {
    return AppPaths::PackageData() + "/";
}

// Without a running App the network counts as available, whereas IsWifi answers false in the same
// situation. The null test must stay first, since the second operand dereferences app.
bool Util::NetAvailable() {
    engine::App* app = engine::App::Current();
    return app == nullptr ||
           app->InternetReachability() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
    engine::App* app = engine::App::Current();
    return app != nullptr &&
           app->InternetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Lua is collected first, so that references held by dead Lua objects are gone when the engine
// looks for unused assets. Either half is skipped on its own when its manager or App does not
// exist.
void Util::ClearMemory() {
    if (ScriptHost* scripts = AppFacade::Instance().scriptHost()) scripts->LuaGC();
    if (engine::App* app = engine::App::Current()) app->UnloadUnusedAssets();
}

int Util::CheckRuntimeFile() {
    engine::App* app = engine::App::Current();
    if (app == nullptr || !app->IsEditor()) return 0;
    const std::filesystem::path generated =
        std::filesystem::path(app->DataPath()) / "Brakmor" / "Generate";
    // With an error code these calls do not throw. A folder that cannot be queried counts as
    // missing, and one that cannot be opened yields the end iterator and counts as empty, so both
    // give -2.
    std::error_code ec;
    if (!std::filesystem::is_directory(generated, ec)) return -2;
    if (std::filesystem::directory_iterator(generated, ec) == std::filesystem::directory_iterator())
        return -2;
    return 0;
}

}  // namespace shell
