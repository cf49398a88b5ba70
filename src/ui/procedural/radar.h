#pragma once
// A radar (spider) chart: a mesh of a centre and five value points, drawn as a triangle fan
// around the centre. A point's z is its value: it is drawn at (x, y) × z × scale. OnFinish runs
// once, after the first draw.

#include <functional>
#include <memory>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/line_renderer.h"
#include "engine/mesh.h"
#include "engine/mesh_filter.h"
#include "engine/vector3.h"

namespace shell {

class Radar : public engine::Behaviour {
  public:
    // The centre and the five value points.
    static constexpr int kPoints = 6;

    int VERTICES_COUNT = 0;
    std::vector<engine::Vector3> vertices;
    float scale = 1;
    std::vector<int> triangles;
    engine::Vector3 x{0, 0, 1};
    engine::Vector3 yazhi, mingjie, shanghai, shengcun, qianzhi;
    engine::Handle<engine::MeshFilter> meshFilter;
    engine::Handle<engine::Mesh> mesh;
    float pi = 3.1415f;
    engine::Handle<engine::LineRenderer> lineRenderer;
    std::function<void()> OnFinish;

    void SetVertices();
    // Kept for the scripts: it only writes a log line.
    void SetVaule();

    void Start() override;
    void OnGUI() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("Radar").Base(engine::kClass<engine::Behaviour>);
        d.Field("VERTICES_COUNT", &Radar::VERTICES_COUNT, engine::kScriptOnlyReadOnly);
        d.Field("vertices", &Radar::vertices);
        d.Field("scale", &Radar::scale);
        d.Field("triangles", &Radar::triangles, engine::kScriptOnlyReadOnly);
        d.Field("x", &Radar::x);
        d.Field("yazhi", &Radar::yazhi);
        d.Field("mingjie", &Radar::mingjie);
        d.Field("shanghai", &Radar::shanghai);
        d.Field("shengcun", &Radar::shengcun);
        d.Field("qianzhi", &Radar::qianzhi);
        d.Field("meshFilter", &Radar::meshFilter, engine::kScriptOnlyReadOnly);
        d.Field("mesh", &Radar::mesh, engine::kScriptOnlyReadOnly);
        d.Field("pi", &Radar::pi);
        d.Field("lineRenderer", &Radar::lineRenderer);
        d.Field("OnFinish", &Radar::OnFinish, engine::kScriptOnly);
    }

  private:
    // Takes the mesh filter's mesh (making one when it has none) and builds the vertices.
    void LookUp();
    // The mesh the chart made for a filter that had none.
    std::unique_ptr<engine::Mesh> ownMesh_;
};

}  // namespace shell
