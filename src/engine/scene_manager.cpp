/*
 * Opens, replaces and closes scenes, and searches their objects. Both kinds of load share two
 * steps: Prepare turns source text into a tree that belongs to no scene yet, and Activate opens a
 * scene, hands it the tree through the lifecycle and tells the listeners. LoadScene runs them back
 * to back; LoadSceneAsync only queues, and ProcessAsyncLoads has to be called in later frames to
 * move the queue on. The persistent scene is held apart from scenes_, so a Single load doesn't
 * close it.
 */
#include "engine/scene_manager.h"

#include <algorithm>

#include "base/json.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/object_lifecycle.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/scene_source.h"
#include "engine/transform.h"
#include "engine/tree_builder.h"

namespace engine {

namespace {
// Listener faults are reported like hook faults: the load itself has happened.
template <class Fn>
void Guarded(const char* what, Fn&& fn) {
    try {
        fn();
    } catch (...) {
        if (Runtime* rt = Runtime::Current())
            rt->ReportException(std::current_exception(), what);
        else
            Log::Error(std::string(what) + " failed");
    }
}
}  // namespace

// What reading a scene yields: objects owns the built tree, roots points to its top objects
// without owning them. Both stay empty when reading failed, and Activate then opens an empty
// scene.
struct SceneManager::Prepared {
    std::string name;
    std::string source;
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<SceneObject*> roots;
};

struct SceneManager::AsyncLoad {
    std::string name;
    LoadSceneMode mode;
    std::shared_ptr<AsyncOperation> op;
    std::int64_t requestFrame = 0;
    bool prepared = false;
    Prepared data;
};

SceneManager::SceneManager(ObjectLifecycle& lifecycle, Clock& clock)
    : lifecycle_(lifecycle), clock_(clock) {
    // Handle 0 is the persistent scene's; open scenes count up from 1. The first is made here so
    // that active_ has a target from the start.
    persistent_ = std::make_unique<Scene>(0, "DontDestroyOnLoad", "", true);
    active_ = &CreateScene("Untitled");
}

SceneManager::~SceneManager() {
    // Trees prepared but not yet activated belong to no scene, so they are handed back to the
    // lifecycle separately.
    for (auto& a : async_) lifecycle_.Discard(std::move(a->data.objects));
}

bool SceneManager::SetActiveScene(Scene& scene) {
    for (auto& s : scenes_) {
        if (s.get() == &scene) {
            active_ = &scene;
            return true;
        }
    }
    return false;
}

Scene* SceneManager::GetSceneAt(std::size_t index) const {
    return index < scenes_.size() ? scenes_[index].get() : nullptr;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->Name() == name) return s.get();
    if (persistent_->Name() == name) return persistent_.get();
    return nullptr;
}

Scene& SceneManager::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(nextHandle_++, std::move(name), "", false));
    return *scenes_.back();
}

SceneManager::Prepared SceneManager::Prepare(std::string_view name) {
    Prepared p;
    p.name = std::string(name);
    std::optional<SceneText> text;
    // Newest source first, stopping at the first hit, so a source added later overrides earlier
    // ones for the same name.
    for (auto it = sources_.rbegin(); it != sources_.rend() && !text; ++it)
        text = it->second->FindScene(name);
    if (!text) {
        Log::Error("Scene '" + p.name + "' couldn't be loaded: no scene source has it");
        return p;
    }
    p.source = text->source;
    auto fail = [&](const std::string& fault) {
        Log::Error("Malformed scene '" + p.name + "' in " + p.source + ": " + fault);
    };
    auto parsed = base::ParseJson(text->text);
    if (!parsed.Ok()) {
        fail(parsed.error);
        return p;
    }
    const base::Json& doc = parsed.value;
    if (!doc.is_object()) {
        fail("expected an object with \"objects\" at the top");
        return p;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // An unexpected key fails the whole scene instead of being ignored. The value of "name"
        // isn't read: the scene keeps the name it was requested by.
        if (it.key() != "name" && it.key() != "objects") {
            fail("unknown key " + base::JsonQuote(it.key()) + " at the top");
            return p;
        }
    }
    auto objects = doc.find("objects");
    if (objects == doc.end()) {
        fail("missing \"objects\"");
        return p;
    }
    TreeBuilder builder(lifecycle_);
    if (!builder.Build(*objects, "objects")) {
        fail(builder.Error());
        return p;
    }
    p.roots = builder.Roots();
    p.objects = builder.TakeObjects();
    return p;
}

void SceneManager::CloseScene(Scene& scene) {
    // Objects go while the scene is still listed; the erase then frees the Scene. Callers move
    // active_ elsewhere first and must not use the reference afterwards.
    lifecycle_.DestroySceneObjects(scene);
    scene.loaded_ = false;
    auto it =
        std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
    if (it != scenes_.end()) scenes_.erase(it);
}

Scene& SceneManager::Activate(Prepared p, LoadSceneMode mode) {
    auto scene = std::make_unique<Scene>(nextHandle_++, p.name, p.source, false);
    Scene* raw = scene.get();
    if (mode == LoadSceneMode::Single) {
        // The new scene is active before the old objects die, so whatever their OnDestroy
        // creates lands in it rather than in a closing scene.
        std::vector<Scene*> old;
        // Copied pointers, since CloseScene erases from scenes_ while the loop runs.
        for (auto& s : scenes_) old.push_back(s.get());
        scenes_.push_back(std::move(scene));
        active_ = raw;
        for (Scene* s : old) CloseScene(*s);
    } else {
        scenes_.push_back(std::move(scene));
    }
    lifecycle_.Adopt(std::move(p.objects), p.roots, raw, nullptr);
    // Listeners may add or remove listeners, so the loop walks a copy: one added here first hears
    // of the next load, and one removed here still gets this call.
    auto listeners = listeners_;
    for (auto& entry : listeners) {
        // The listener may have closed the scene again.
        if (!raw->IsLoaded()) break;
        auto& fn = entry.second;
        Guarded("scene loaded listener", [&] { fn(*raw, mode); });
    }
    return *raw;
}

Scene& SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    return Activate(Prepare(name), mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode) {
    auto load = std::make_unique<AsyncLoad>();
    load->name = std::string(name);
    load->mode = mode;
    load->op = std::make_shared<AsyncOperation>();
    load->requestFrame = clock_.FrameCount();
    auto op = load->op;
    async_.push_back(std::move(load));
    return op;
}

void SceneManager::ProcessAsyncLoads() {
    if (async_.empty()) return;
    AsyncLoad& a = *async_.front();
    // A load requested in frame 10 is skipped while the count is 10 and prepared in frame 11 at
    // the earliest.
    if (a.requestFrame >= clock_.FrameCount()) return;
    if (!a.prepared) {
        a.data = Prepare(a.name);
        a.prepared = true;
        a.op->SetProgress(0.9f);
    }
    // Until activation is allowed, this load keeps the front place and its prepared tree, and
    // those queued behind it wait.
    if (!a.op->AllowSceneActivation()) return;
    // Taken out of the queue before activation, because listeners run there and may queue or clear
    // loads; the local keeps the entry alive for Complete.
    auto load = std::move(async_.front());
    async_.pop_front();
    Activate(std::move(load->data), load->mode);
    Guarded("scene load completion listener", [&] { load->op->Complete(); });
}

bool SceneManager::UnloadScene(Scene& scene) {
    if (scene.IsPersistent()) return false;
    auto it =
        std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
    if (it == scenes_.end()) return false;
    if (scenes_.size() == 1) {
        Log::Warning("UnloadScene: '" + scene.Name() + "' is the only open scene and stays");
        return false;
    }
    // Chosen before closing, so active_ isn't left pointing at a freed scene. With A, B and C
    // open, closing an active A makes B active; closing an active B or C makes A active.
    if (active_ == &scene) active_ = (it == scenes_.begin() ? scenes_[1] : scenes_.front()).get();
    CloseScene(scene);
    return true;
}

bool SceneManager::UnloadScene(std::string_view name) {
    // Returning at the first match matters, as the unload erases from the vector being walked.
    for (auto& s : scenes_)
        if (s->Name() == name) return UnloadScene(*s);
    return false;
}

int SceneManager::AddSource(std::shared_ptr<SceneSource> source) {
    int id = nextSource_++;
    sources_.emplace_back(id, std::move(source));
    return id;
}

void SceneManager::RemoveSource(int id) {
    std::erase_if(sources_, [id](auto& s) { return s.first == id; });
}

int SceneManager::AddSceneLoadedListener(SceneLoadedListener listener) {
    int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void SceneManager::DontDestroyOnLoad(SceneObject& object) {
    if (!object.IsAlive()) return;
    // Scenes list only roots, so the whole tree moves: asking for a child takes its parents and
    // siblings along.
    SceneObject& root = object.GetTransform().Root().Owner();
    Scene* from = root.GetScene();
    if (from == persistent_.get() || !from) return;
    from->RemoveRoot(&root);
    persistent_->AddRoot(&root);
}

std::vector<Scene*> SceneManager::AllScenes() const {
    std::vector<Scene*> all;
    for (auto& s : scenes_) all.push_back(s.get());
    all.push_back(persistent_.get());
    return all;
}

SceneObject* SceneManager::FindObject(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    const bool isPath = nameOrPath.find('/') != std::string_view::npos;
    for (Scene* s : AllScenes()) {
        for (SceneObject* root : s->RootObjects()) {
            if (isPath) {
                // A leading '/' anchors at the roots, as it does anyway.
                std::string_view p = nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
                // For "/init/a/b", p is "init/a/b" and slash is 4: the root must be named "init",
                // and "a/b" is looked up below it. For "/init" no slash is left and the root
                // itself is the match.
                std::size_t slash = p.find('/');
                if (root->Name() != p.substr(0, slash)) continue;
                SceneObject* o = root;
                if (slash != std::string_view::npos) {
                    Transform* t = root->GetTransform().Find(p.substr(slash + 1));
                    o = t ? &t->Owner() : nullptr;
                }
                if (o && o->ActiveInHierarchy()) return o;
                // Root names may repeat, so a later root can still hold an active match.
                continue;
            }
            SceneObject* found = nullptr;
            root->VisitHierarchy(false, [&](const SceneObject& o) {
                if (o.Name() == nameOrPath) found = const_cast<SceneObject*>(&o);
                return found == nullptr;
            });
            if (found) return found;
        }
    }
    return nullptr;
}

void SceneManager::ForEachObject(bool includeInactive,
                                 const std::function<void(SceneObject&)>& fn) const {
    for (Scene* s : AllScenes()) {
        // A copy, so that the loop doesn't depend on the scene's own list while fn changes it.
        auto roots = s->RootObjects();
        for (SceneObject* root : roots) {
            root->VisitHierarchy(includeInactive, [&](const SceneObject& o) {
                fn(const_cast<SceneObject&>(o));
                return true;
            });
        }
    }
}

void SceneManager::UnloadAll() {
    for (auto& a : async_) lifecycle_.Discard(std::move(a->data.objects));
    async_.clear();
    // The scenes are emptied but stay in scenes_, unlike with CloseScene.
    for (Scene* s : AllScenes()) lifecycle_.DestroySceneObjects(*s);
}

}  // namespace engine
