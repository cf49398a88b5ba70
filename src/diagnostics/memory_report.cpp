/*
 * Takes a snapshot of what keeps memory in use and turns it into text. Take() copies names and
 * counts out of the bundle manager, the engine, the Lua VM and the timer manager into a
 * MemoryReport, which holds no pointers to them, so the text can be made later. Lines() prints the
 * whole snapshot and LeakLines() the parts still held; both only read the fields and share the
 * small formatting helpers. A missing Lua manager, VM, timer manager or runtime leaves its fields
 * at their defaults.
 */
#include "diagnostics/memory_report.h"

#include <algorithm>
#include <memory>
#include <set>

#include "bridge/lua_coroutine_scheduler.h"
#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "core/timer_manager.h"
#include "engine/asset.h"
#include "engine/asset_bundle.h"
#include "engine/routine_scheduler.h"
#include "engine/runtime.h"
#include "resources/bundle_manager.h"
#include "scripting/lua_manager.h"

namespace shell {
namespace {

// The separator goes in once the output has text, so an empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts, const char* separator = ", ") {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

// The map keeps its keys sorted, so the same contents print in the same order each time: A with 2
// and B with 1 become "A 2, B 1".
std::string Counted(const std::map<std::string, std::size_t>& counts) {
    std::vector<std::string> parts;
    for (const auto& [name, n] : counts) parts.push_back(name + " " + std::to_string(n));
    return parts.empty() ? "none" : Join(parts);
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A direct count of zero or below adds no entry. One dependent "ui" and a direct count of 2 give
// "ui, 2 direct loads".
std::string HolderText(const MemoryReport::Bundle& b) {
    std::vector<std::string> holders;
    for (const auto& d : b.dependents) holders.push_back(d);
    if (b.manifest) holders.push_back("the bundle manager (its manifest)");
    if (b.direct > 0) holders.push_back(Plural(b.direct, "direct load", "direct loads"));
    return holders.empty() ? "nobody" : Join(holders);
}

}  // namespace

MemoryReport MemoryReport::Take(bool collectGarbage) {
    MemoryReport report;
    AppFacade& facade = AppFacade::Instance();
    if (collectGarbage) {
        // The scripts go first: a dead Lua value can be the last thing watching an asset, and in
        // the other order the sweep would still find that asset in use.
        if (LuaManager* lua = facade.luaManager(); lua && lua->lua()) lua->lua()->Collect();
        engine::Asset::UnloadUnusedAssets();
    }

    // Bundles: every task of the cache and the pending list, with who holds each.
    std::vector<std::pair<std::shared_ptr<BundleTask>, bool>> tasks;
    // The shared pointers keep the tasks alive while they are compared below. The flag tells the
    // pending list from the cache.
    for (const auto& t : BundleManager::m_Cache()) tasks.emplace_back(t, false);
    for (const auto& t : BundleManager::m_Taskes()) tasks.emplace_back(t, true);
    std::set<const engine::AssetBundle*> tracked;
    for (const auto& [task, loading] : tasks) {
        Bundle b;
        b.path = task->path;
        b.references = task->referenceCount;
        b.loading = loading;
        // A task that has no bundle yet keeps an asset count of zero and adds nothing to the
        // tracked set.
        if (engine::AssetBundle* bundle = task->bundle()) {
            b.assetsAlive = bundle->LoadedAssetCount();
            tracked.insert(bundle);
        }
        // Dependencies point at tasks, so holders are found by comparing each task with the
        // dependencies of every other. A bundle that is still loading counts as a holder too.
        for (const auto& [other, otherLoading] : tasks) {
            for (const auto& dep : other->dependencies)
                if (dep && dep->task == task) b.dependents.push_back(other->path);
        }
        b.manifest = task->path == engine::kManifestBundleName && BundleManager::manifest();
        // Direct references are not recorded anywhere here, so they are what remains. With 4
        // references, 1 dependent and the manifest, 4 - 1 - 1 leaves 2.
        b.direct = b.references - static_cast<int>(b.dependents.size()) - (b.manifest ? 1 : 0);
        report.bundles.push_back(std::move(b));
    }
    std::sort(report.bundles.begin(), report.bundles.end(),
              [](const Bundle& a, const Bundle& b) { return a.path < b.path; });
    // This has to follow the loop above: a bundle is untracked only if no task in either list
    // owned it.
    for (engine::AssetBundle* bundle : engine::AssetBundle::GetAllLoadedAssetBundles())
        if (!tracked.count(bundle))
            report.untrackedBundles[bundle->Name()] = bundle->LoadedAssetCount();
    report.detachedAssets = engine::Asset::DetachedCount();

    // The scripts: engine objects they hold, their routines and their timers.
    if (LuaManager* lua = facade.luaManager(); lua && lua->lua()) {
        auto held = lua->lua()->HeldObjectCounts();
        report.luaObjects = std::move(held.alive);
        report.luaDestroyedObjects = held.destroyed;
        if (bridge::LuaCoroutineScheduler* routines = lua->routines())
            report.scriptRoutines = routines->Count();
    }
    if (TimerManager* timers = facade.timerManager()) {
        for (const auto& t : timers->Objects()) {
            // Timers marked deleted can still be in the list and no longer count.
            if (!t || t->deleted) continue;
            std::string where = t->TimerUpdate.Where();
            ++report.timers[where.empty() ? std::string("(a function of a closed VM)") : where];
        }
    }
    if (engine::Runtime* runtime = engine::Runtime::Current())
        report.routines = runtime->Routines().RunningByOwner();
    return report;
}

std::vector<std::string> MemoryReport::Lines() const {
    std::vector<std::string> lines;
    std::size_t loading = 0;
    for (const auto& b : bundles) loading += b.loading ? 1 : 0;
    lines.push_back("Asset bundles: " + std::to_string(bundles.size() - loading) + " loaded, " +
                    std::to_string(loading) + " loading");
    // A negative count is raised to zero before the cast, which would otherwise turn it into a
    // huge unsigned number.
    for (const auto& b : bundles)
        lines.push_back(
            "  " + b.path + (b.loading ? " (loading)" : "") + ": " +
            Plural(static_cast<std::size_t>(std::max(b.references, 0)), "reference", "references") +
            ", held by " + HolderText(b) + "; " + Plural(b.assetsAlive, "asset", "assets") +
            " alive");
    for (const auto& [name, assets] : untrackedBundles)
        lines.push_back("  " + name + ": loaded outside the bundle manager; " +
                        Plural(assets, "asset", "assets") + " alive");
    lines.push_back("Assets alive without a bundle: " + std::to_string(detachedAssets));
    lines.push_back("Engine objects held by scripts: " + Counted(luaObjects) +
                    (luaDestroyedObjects
                         ? "; destroyed but still referenced " + std::to_string(luaDestroyedObjects)
                         : std::string()));
    lines.push_back("Routines: " + Counted(routines) + "; script routines " +
                    std::to_string(scriptRoutines));
    lines.push_back("Timers: " + Counted(timers));
    return lines;
}

std::vector<std::string> MemoryReport::LeakLines() const {
    std::vector<std::string> lines;
    for (const auto& b : bundles) {
        // The manifest's own reference is expected to remain, so it is taken off first. A manifest
        // with 1 reference gives 0 and is skipped; with 3 it gives 2 and is listed. A bundle still
        // loading is listed whatever its count.
        const int beyondManifest = b.references - (b.manifest ? 1 : 0);
        if (beyondManifest <= 0 && !b.loading) continue;
        lines.push_back("bundle " + b.path + (b.loading ? " (still loading)" : "") + ": " +
                        Plural(static_cast<std::size_t>(std::max(beyondManifest, 0)), "reference",
                               "references") +
                        " held by " + HolderText(b) + "; " +
                        Plural(b.assetsAlive, "asset", "assets") + " alive");
    }
    for (const auto& [name, assets] : untrackedBundles)
        lines.push_back("bundle " + name + " loaded outside the bundle manager; " +
                        Plural(assets, "asset", "assets") + " alive");
    if (detachedAssets)
        lines.push_back(Plural(detachedAssets, "asset", "assets") + " alive without a bundle");
    if (!luaObjects.empty())
        lines.push_back("engine objects held by scripts: " + Counted(luaObjects));
    if (!routines.empty()) lines.push_back("routines: " + Counted(routines));
    if (scriptRoutines)
        lines.push_back(Plural(scriptRoutines, "script routine", "script routines"));
    if (!timers.empty()) lines.push_back("timers: " + Counted(timers));
    return lines;
}

}  // namespace shell
