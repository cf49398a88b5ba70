/*
 * Draws the loaders' state as an overlay and gathers what it needs for that in two steps. Update
 * stores the smoothed frame time and refreshes the cached report, and OnGUI draws from those and
 * from live queries to the bundle and asset managers. The buttons flip flags that decide which
 * sections are drawn further down in the same pass.
 */
#include "resources/resource_view.h"

#include <cstdio>

#include "engine/app.h"
#include "engine/color.h"
#include "engine/gui.h"
#include "engine/rect.h"
#include "engine/time.h"
#include "resources/asset_manager.h"
#include "resources/bundle_manager.h"
#include "resources/resource_manager.h"

namespace shell {
namespace {

// The format must consume exactly two doubles. Output beyond 63 characters is cut off by snprintf.
std::string Format(const char* fmt, double a, double b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// The cast truncates, so 0.999 shows as 99 and 100 appears only once progress reaches 1.
std::string Percent(float progress) {
    return std::to_string(static_cast<int>(progress * 100.0f));
}

}  // namespace

void ResourceView::Update() {
    m_DeltaTime = engine::Time::SmoothDeltaTime();
    if (m_ShowReport && ReportSource_()) {
        const double now = engine::Time::RealtimeSinceStartup();
        // The initial time of -1e18 makes the first check pass at once; after that the source is
        // called at most once per interval.
        if (now - m_ReportTime >= kReportInterval) {
            m_Report = ReportSource_()();
            m_ReportTime = now;
        }
    }
}

void ResourceView::OnGUI() {
    float width = 1920, height = 1080;
    if (engine::App* app = engine::App::Current()) {
        width = static_cast<float>(app->Screen().Width());
        height = static_cast<float>(app->Screen().Height());
    }
    const engine::Rect area(100, 0, width - 100, height);
    // The colour is shared GUI state, so it is saved here and put back at the end.
    const engine::Color previous = engine::Gui::GetColor();
    engine::Gui::SetColor(engine::Color(0, 0, 0, 0.5f));
    engine::Gui::DrawRect(area);
    engine::Gui::SetColor(engine::Color::White());
    engine::Gui::BeginArea(area);

    // A frame time of 0.02 shows as "20.0 ms (50 fps)"; zero or less shows 0 fps, which avoids a
    // division by zero.
    const double dt = m_DeltaTime > 0 ? m_DeltaTime : 0;
    engine::Gui::LabelLayout(Format("%.1f ms (%.0f fps)", dt * 1000.0, dt > 0 ? 1.0 / dt : 0.0));
    engine::Gui::LabelLayout("加载Bundle\t" + std::to_string(BundleManager::taskCount()));
    engine::Gui::LabelLayout("缓存Bundle\t" + std::to_string(BundleManager::cacheCount()));
    engine::Gui::LabelLayout("加载Asset\t\t" + std::to_string(AssetManager::taskCount()));

    engine::Gui::BeginHorizontal();
    if (engine::Gui::Button(engine::Rect(0, 0, 100, 50), "显示详细信息"))
        m_ShowDetail = !m_ShowDetail;
    if (engine::Gui::Button(engine::Rect(100, 0, 100, 50), "清理资源缓存"))
        ResourceManager::CollectGarbage();
    // The source is tested first, so without one the button is neither drawn nor clickable.
    if (ReportSource_() && engine::Gui::Button(engine::Rect(200, 0, 100, 50), "内存占用")) {
        m_ShowReport = !m_ShowReport;
        // Makes the next Update rebuild the report, however recent the last one is.
        m_ReportTime = -1e18;
    }
    engine::Gui::EndHorizontal();

    if (m_ShowReport)
        for (const std::string& line : m_Report) engine::Gui::LabelLayout(line);

    if (m_ShowDetail) {
        m_ScrollPos = engine::Gui::BeginScrollView(m_ScrollPos);
        for (const auto& task : AssetManager::taskes()) {
            engine::Gui::LabelLayout(task->path + "(" + Percent(task->progress()) + "%)");
            if (task->bundleTask) DrawDependencies(*task->bundleTask, TAB);
        }
        engine::Gui::EndScrollView();
    }
    engine::Gui::EndArea();
    engine::Gui::SetColor(previous);
}

// Each level adds one tab. A null task or one that is not a BundleTask ends the branch. Visited
// bundles are not remembered, so a shared dependency appears under each parent, and the graph must
// have no cycles.
void ResourceView::DrawDependencies(const LoadTaskR& bundle, const std::string& indent) {
    auto task = std::dynamic_pointer_cast<BundleTask>(bundle.task);
    if (!task) return;
    for (const auto& dep : task->dependencies) {
        if (!dep) continue;
        engine::Gui::LabelLayout(indent + dep->path() + "(" + Percent(dep->progress()) + "%)");
        DrawDependencies(*dep, indent + TAB);
    }
}

}  // namespace shell
