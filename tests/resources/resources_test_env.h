#pragma once
// Shared by the loader tests: a shell environment (package, home, fixed-clock runtime) with
// bundles written by the test into the package or the data directory, a manifest, and frame
// stepping that drives the bundle and asset loaders the way the resource manager does.
// Engine loads complete exactly one frame after they start (blocking mode).

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "engine/asset_bundle.h"
#include "engine/asset_load_queue.h"
#include "engine/bundle_writer.h"
#include "engine/engine_test_util.h"
#include "resources/asset_manager.h"
#include "resources/bundle_manager.h"
#include "resources/load_manager.h"
#include "support/shell/shell_world.h"
#include "support/test_support.h"

namespace restest {

struct AssetEntry {
    std::string name;
    std::string kind = "text";
    std::string data = "x";
};

enum class Where { Package, Data };

class ResourcesEnv {
  public:
    ResourcesEnv() { engine::AssetLoadQueue::SetBlocking(true); }
    ~ResourcesEnv() {
        shell::BundleManager::UnloadAllAssetBundles(true);
        for (int i = 0; i < 4 && shell::AssetManager::taskCount() > 0; ++i) {
            engine::AssetLoadQueue::CompleteAll();
            shell::AssetManager::Update();
        }
        engine::AssetLoadQueue::CompleteAll();
        engine::AssetBundle::UnloadAllAssetBundles(true);
        engine::AssetLoadQueue::SetBlocking(false);
    }

    std::string FileOf(const std::string& path, Where where) const {
        if (where == Where::Data)
            return shell::LoadManager::GetFullPath(path, shell::LoadSource::Data);
        return (env.PackageDir() / "assets" / "data" / path).string();
    }

    // A bundle file at `path` (relative to the resource folder) holding the given assets.
    void WriteBundle(const std::string& path, std::vector<AssetEntry> assets = {{"main"}},
                     Where where = Where::Package) const {
        engine::BundleWriter writer(path);
        for (auto& a : assets) writer.Add(a.name, a.kind, std::string_view(a.data));
        auto status = writer.Write(FileOf(path, where));
        ASSERT_TRUE(status) << status.Error();
    }
    void WriteRaw(const std::string& path, const std::string& bytes,
                  Where where = Where::Package) const {
        testsupport::WriteFile(FileOf(path, where), bytes);
    }

    // The manifest bundle "data" listing each bundle's direct dependencies.
    void WriteManifest(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& deps) const {
        base::Json bundles = base::Json::array();
        for (auto& [name, list] : deps) {
            base::Json entry;
            entry["name"] = name;
            entry["hash"] = "00000000000000000000000000000000";
            entry["dependencies"] = list;
            bundles.push_back(entry);
        }
        base::Json root;
        root["format"] = 1;
        root["bundles"] = bundles;
        WriteBundle("data", {{"AssetBundleManifest", "manifest", root.dump()}});
    }

    // One frame: the engine completes due loads, then the loaders step.
    void Frame() {
        env.Frames();
        shell::BundleManager::Update();
        shell::AssetManager::Update();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    static int Refs(const std::string& path) {
        auto t = shell::BundleManager::FindCache(path);
        return t ? t->referenceCount : 0;
    }

    testsupport::ShellWorld env;
};

}  // namespace restest
