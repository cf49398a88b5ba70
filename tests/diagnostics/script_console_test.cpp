// The console's scene tree: every scene and object with its components, inactive objects and
// disabled behaviours marked, children indented under their parents.

#include "diagnostics/script_console.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/behaviour.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace {

// Builds a small scene by hand, runs two console commands on it and compares the text they print.
// A root with a disabled component, an inactive child and an object kept across scene loads give
// the tree one of each case to show. The output goes to a temporary stream, which is read back
// once the console is gone.
class Probe : public engine::Behaviour {};

TEST(ScriptConsoleTest, TheTreeShowsObjectsComponentsAndWhatIsOff) {
    engine::Runtime runtime;
    engine::SceneObject* root = engine::SceneObject::Create("Hud");
    engine::SceneObject* child = engine::SceneObject::Create("Minimap");
    child->GetTransform().SetParent(&root->GetTransform());
    child->SetActive(false);
    root->AddComponent<Probe>()->SetEnabled(false);
    engine::SceneObject* kept = engine::SceneObject::Create("Keeper");
    runtime.Scenes().DontDestroyOnLoad(*kept);

    int fds[2];
    // Nothing is written to this pipe; it only gives the console an input descriptor, and the
    // commands go in through RunLine.
    ASSERT_EQ(::pipe(fds), 0);
    std::FILE* out = std::tmpfile();
    shell::ScriptConsole::Options options;
    options.inFd = fds[0];
    options.out = out;
    options.prompt = false;
    {
        shell::ScriptConsole console(options);
        console.RunLine(":tree");
        console.RunLine(":nonsense");
    }
    std::rewind(out);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    std::fclose(out);
    ::close(fds[0]);
    ::close(fds[1]);

    // The reply to :nonsense goes on with :tree, so the tree checks see only the text before it.
    const std::string tree = text.substr(0, text.find("unknown command"));
    EXPECT_NE(tree.find("  Hud [Probe (disabled)]\n    Minimap (inactive)\n"), std::string::npos)
        << tree;
    EXPECT_NE(tree.find("scene \"DontDestroyOnLoad\"\n  Keeper\n"), std::string::npos) << tree;
    EXPECT_NE(text.find("unknown command :nonsense\n:tree"), std::string::npos) << text;
}

}  // namespace
