#pragma once
// A debug overlay of the loaders: frame time, the numbers of pending bundle loads, cached
// bundles and pending asset loads, and, with the details on, every pending asset load with its
// bundle's dependency tree and progress. Drawn through the immediate-mode GUI.

#include <string>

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

  private:
    void DrawDependencies(const LoadTaskR& bundle, const std::string& indent);

    double m_DeltaTime = 0;
    engine::Vector2 m_ScrollPos;
    int m_FontSize = 14;
    bool m_ShowDetail = false;
};

}  // namespace shell
