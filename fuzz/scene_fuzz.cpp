// Scene and object-template JSON through the tree builder and the field codec, the way the
// program meets them: the bytes are loaded as a scene through the scene manager and read as an
// object template that is instantiated. The project's components are registered with their
// fields, and one more, FuzzFields, carries a field of every kind the codec covers.
//
// What must hold: a refused tree leaves no object behind, every fault is one line without a
// parser library's exception text, a built object copies (Object::Instantiate of anything
// live succeeds), and an integer a file gives a FuzzFields field is the value the field holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engine/audio_source.h"
#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/memory_scene_source.h"
#include "engine/object_lifecycle.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "fuzz_support.h"
#include "ui/widgets/ui_widget_components.h"
#include "update/loading_ui.h"

using fuzzsupport::Check;

namespace {

enum class Mood : std::int8_t { Calm = 0, Angry = 1 };

class FuzzFields : public engine::Component {
  public:
    bool b = false;
    int i = 0;
    std::uint8_t u8 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    Mood mood = Mood::Calm;
    std::string s;
    engine::Vector2 v2;
    engine::Vector3 v3;
    engine::Quaternion q;
    engine::Color c;
    engine::Rect r;
    std::vector<int> ints;
    std::vector<std::string> texts;
    std::vector<engine::Vector3> points;
    engine::Handle<engine::SceneObject> go;
    engine::Handle<engine::Transform> tr;
    engine::Handle<FuzzFields> peer;
    std::vector<engine::Handle<engine::SceneObject>> gos;
};

// The FuzzFields fields whose written value must equal the value read.
constexpr const char* kExactFields[] = {"b", "i", "u8", "i64", "u64", "mood", "s", "ints", "texts"};

void Register() {
    shell::UIWidgetComponents::Register();
    shell::LoadingUI::RegisterClass();
    engine::AudioSource::RegisterType();
    engine::ComponentRegistry::Instance()
        .Register<FuzzFields>("FuzzFields")
        .Field("b", &FuzzFields::b)
        .Field("i", &FuzzFields::i)
        .Field("u8", &FuzzFields::u8)
        .Field("i64", &FuzzFields::i64)
        .Field("u64", &FuzzFields::u64)
        .Field("f", &FuzzFields::f)
        .Field("d", &FuzzFields::d)
        .Field("mood", &FuzzFields::mood)
        .Field("s", &FuzzFields::s)
        .Field("v2", &FuzzFields::v2)
        .Field("v3", &FuzzFields::v3)
        .Field("q", &FuzzFields::q)
        .Field("c", &FuzzFields::c)
        .Field("r", &FuzzFields::r)
        .Field("ints", &FuzzFields::ints)
        .Field("texts", &FuzzFields::texts)
        .Field("points", &FuzzFields::points)
        .Field("go", &FuzzFields::go)
        .Field("tr", &FuzzFields::tr)
        .Field("peer", &FuzzFields::peer)
        .Field("gos", &FuzzFields::gos);
}

struct Harness {
    engine::Runtime rt;
    std::shared_ptr<engine::MemorySceneSource> scenes =
        std::make_shared<engine::MemorySceneSource>();
    std::vector<std::string> logged;

    Harness() {
        Register();
        scenes->Add("fuzz-empty", R"({"objects": []})");
        rt.Scenes().AddSource(scenes);
        engine::Log::AddListener(
            [this](const std::string& m, const std::string&, engine::LogType t) {
                if (t == engine::LogType::Error || t == engine::LogType::Exception)
                    logged.push_back(m);
            });
    }
};

Harness& The() {
    static Harness h;
    return h;
}

std::size_t SceneObjectsIn(engine::Runtime& rt) {
    std::size_t n = 0;
    rt.Scenes().ForEachObject(true, [&](engine::SceneObject&) { ++n; });
    return n;
}

// The "fields" of every FuzzFields node in build order (depth first, components before children).
void FieldNodes(const base::Json& node, std::vector<const base::Json*>& out) {
    if (!node.is_object()) return;
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            if (c.is_object() && c.value("type", base::Json()) == "FuzzFields") {
                auto f = c.find("fields");
                out.push_back(f != c.end() ? &*f : nullptr);
            }
        }
    }
    if (auto kids = node.find("children"); kids != node.end() && kids->is_array())
        for (const auto& k : *kids) FieldNodes(k, out);
}

void BuiltFields(engine::SceneObject& o, std::vector<FuzzFields*>& out) {
    for (const auto& c : o.Components())
        if (auto* f = dynamic_cast<FuzzFields*>(c.get())) out.push_back(f);
    for (engine::Transform* t : o.GetTransform().Children()) BuiltFields(t->Owner(), out);
}

// The integers, strings and booleans a file gives must be what the fields hold.
void CheckExact(const std::vector<const base::Json*>& given,
                const std::vector<FuzzFields*>& built) {
    Check(given.size() == built.size(), "FuzzFields count differs from the tree's");
    const auto* cls = engine::ComponentRegistry::Instance().Find("FuzzFields");
    for (std::size_t k = 0; k < given.size(); ++k) {
        if (!given[k]) continue;
        for (const char* name : kExactFields) {
            auto it = given[k]->find(name);
            if (it == given[k]->end()) continue;
            const auto* info = cls->FindField(name);
            struct NoRefs : engine::RefWriter {
                base::Json Write(const engine::Object*) override { return nullptr; }
            } refs;
            const base::Json held = info->get(*built[k], refs);
            Check(held == *it, std::string("field ") + name + " holds " + base::DumpJson(held) +
                                   " after the file gave " + base::DumpJson(*it));
        }
    }
}

void CheckLog(Harness& h, std::string_view input) {
    for (const auto& line : h.logged) {
        Check(!fuzzsupport::UncheckedJsonRead(line, input), "an unclear error line: " + line);
        Check(line.find('\n') == std::string::npos, "an error of more than one line: " + line);
    }
    h.logged.clear();
}

void Clear(Harness& h) {
    h.rt.Scenes().LoadScene("fuzz-empty");
    h.rt.Step();
    Check(h.rt.Lifecycle().ObjectCount() == 0, "objects outlive their scene");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    Harness& h = The();
    const std::string text(reinterpret_cast<const char*>(data), size);

    // As a scene.
    h.scenes->Add("fuzz", text, "fuzz.json");
    engine::Scene& scene = h.rt.Scenes().LoadScene("fuzz");
    Check(h.rt.Lifecycle().ObjectCount() == SceneObjectsIn(h.rt), "a scene load left strays");
    const std::vector<engine::SceneObject*> roots = scene.RootObjects();
    if (!roots.empty()) {
        const auto doc = base::ParseJson(text);
        std::vector<const base::Json*> given;
        for (const auto& node : doc.value["objects"]) FieldNodes(node, given);
        std::vector<FuzzFields*> built;
        for (engine::SceneObject* r : roots) BuiltFields(*r, built);
        CheckExact(given, built);
    }
    for (std::size_t i = 0; i < roots.size() && i < 4; ++i) {
        if (!roots[i]->IsAlive()) continue;
        Check(engine::Object::Instantiate(*roots[i]) != nullptr, "a live object does not copy");
    }
    h.rt.Step();
    CheckLog(h, text);
    Clear(h);

    // As an object template.
    auto tmpl = engine::ObjectTemplate::Parse(text, "fuzz.prefab.json");
    if (tmpl) {
        const std::size_t before = h.rt.Lifecycle().ObjectCount();
        engine::SceneObject* made = engine::Object::Instantiate(**tmpl);
        if (!made) {
            Check(h.rt.Lifecycle().ObjectCount() == before, "a refused template left objects");
        } else {
            std::vector<const base::Json*> given;
            FieldNodes((*tmpl)->Nodes()[0], given);
            std::vector<FuzzFields*> built;
            BuiltFields(*made, built);
            CheckExact(given, built);
            Check(engine::Object::Instantiate(*made) != nullptr, "an instance does not copy");
        }
        h.rt.Step();
    }
    CheckLog(h, text);
    Clear(h);
    return 0;
}
