#pragma once
// A debug overlay of the loaders: frame time, the numbers of pending bundle loads, cached
// bundles and pending asset loads, and, with the details on, every pending asset load with its
// bundle's dependency tree and progress. With the memory report on, it shows what holds memory
// (the report a higher layer installs, refreshed once a second). Drawn through the
// immediate-mode GUI.

#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/vector2.h"

namespace shell {

class LoadTaskR;

class ResourceView : public engine::Behaviour {
  public:
    static constexpr const char* TAB = "\t";

    void Update() override;
    void OnGUI() override;

    bool ShowDetail() const { return m_ShowDetail; }

    // The memory report's lines (installed by the wiring; none: the button is not shown).
    using ReportSource = std::function<std::vector<std::string>()>;
    static void SetReportSource(ReportSource source) { ReportSource_() = std::move(source); }
    void SetShowReport(bool show) { m_ShowReport = show; }
    bool ShowReport() const { return m_ShowReport; }
    static constexpr double kReportInterval = 1.0;

  private:
    void DrawDependencies(const LoadTaskR& bundle, const std::string& indent);
    static ReportSource& ReportSource_() {
        static ReportSource source;
        return source;
    }

    bool m_ShowReport = false;
    std::vector<std::string> m_Report;
    double m_ReportTime = -1e18;

    double m_DeltaTime = 0;
    engine::Vector2 m_ScrollPos;
    int m_FontSize = 14;
    bool m_ShowDetail = false;
};

}  // namespace shell
