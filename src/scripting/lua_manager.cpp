#include "scripting/lua_manager.h"

#include <string>

#include "bridge/native_modules.h"
#include "core/class_table.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "scripting/lua_exception_reporter.h"
#include "scripting/lua_looper.h"
#include "scripting/scripting_components.h"

namespace shell {

LuaManager::LuaManager() = default;

LuaManager::~LuaManager() = default;

void LuaManager::Awake() {
    if (!loader_) loader_ = std::make_unique<LuaLoader>();
    ScriptingComponents::Register();
    if (engine::Runtime* rt = engine::Runtime::Current()) LuaExceptionReporter::Install(*rt);
}

void LuaManager::OnDestroy() {
    DestroyLua();
}

void LuaManager::InitStart() {
    if (!loader_) loader_ = std::make_unique<LuaLoader>();

    // 1. A new VM (standard libraries and the bridge's own support).
    auto lua = std::make_unique<bridge::LuaState>();
    lua->SetLogger([](bridge::LogLevel level, std::string_view message) {
        switch (level) {
            case bridge::LogLevel::Info:
                engine::Log::Info(message);
                break;
            case bridge::LogLevel::Warning:
                engine::Log::Warning(message);
                break;
            case bridge::LogLevel::Error:
                engine::Log::Error(message);
                break;
        }
    });
    loader_->Attach(*lua);

    // 2.-4. Native modules in their order, the JSON modules, an empty stack.
    bridge::OpenNativeLibs(lua->Raw());
    bridge::OpenJsonModules(lua->Raw());
    lua->ClearStack();

    // 5. The host classes (delegates need no factory: the bridge converts functions itself).
    // Without a table installed (a test of the scripting host alone), the scripting host's
    // own classes.
    if (const ClassTable* classes = ClassTable_()) {
        classes->Bind(*lua);
    } else {
        ClassTable own;
        ScriptingComponents::AddTo(own);
        own.Bind(*lua);
    }

    // 6. Search paths for the pointer width; the loader keeps them across restarts.
    const std::string root = ScriptRoot();
    loader_->AddSearchPath(root);
    loader_->AddSearchPath(root + "/" + LuaLoader::kBridgeFolder);
    for (const std::string& pattern : loader_->SearchPaths()) {
        lua->AddSearchPath(
            std::string_view(pattern).substr(0, pattern.size() - std::string_view("?.lua").size()));
    }

    // 8. The bridge's start-up scripts, then the routine support hosted here (it needs the
    // support scripts the start-up loads).
    lua->Start();
    auto routines = std::make_unique<bridge::LuaCoroutineScheduler>(*lua);
    routines->SetErrorHandler([name = Owner().Name()](const bridge::LuaError& e) {
        const std::string where = "coroutine on '" + name + "'";
        if (engine::Runtime* rt = engine::Runtime::Current())
            rt->ReportException(std::make_exception_ptr(e), where);
        else
            LuaExceptionReporter::Report(std::make_exception_ptr(e), where);
    });

    // Only now that everything opened does the new VM replace the old one.
    if (LuaLooper* old = loop_.Get()) {
        old->SetLuaState(nullptr, nullptr);
        engine::Object::Destroy(old);
    }
    routines_.reset();
    lua_ = std::move(lua);
    routines_ = std::move(routines);

    // 9. The per-frame driver on the manager host.
    LuaLooper* looper = Owner().AddComponent<LuaLooper>();
    looper->SetLuaState(lua_.get(), routines_.get());
    loop_ = base::Handle<LuaLooper>(looper);
}

void LuaManager::DestroyLua() {
    if (LuaLooper* looper = loop_.Get()) {
        looper->SetLuaState(nullptr, nullptr);
        engine::Object::Destroy(looper);
    }
    loop_.Reset();
    if (routines_) {
        if (lua_ && !lua_->IsDisposed()) routines_->StopAll();
        routines_.reset();
    }
    if (lua_) {
        lua_->Dispose();
        lua_.reset();
    }
    StopAllRoutines();
}

void LuaManager::LuaGC() {
    if (lua_) lua_->Collect();
}

}  // namespace shell
