/*
 * Builds a triangle fan from six named points and writes it to a mesh filter's mesh on each GUI
 * pass. LookUp finds the filter and mesh, then calls SetVertices, which copies the points into the
 * vertex list that OnGUI scales. A changed named point therefore needs another SetVertices call to
 * show, while a changed scale shows on the next pass.
 */
#include "ui/procedural/radar.h"

#include <string>

#include "engine/line_renderer.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace shell {

void Radar::Start() {
    engine::Log::Info("Radar '" + Owner().Name() + "': building the chart");
    LookUp();
}

void Radar::SetVaule() {
    engine::Log::Info("aaaaaaaaaaaaaaaa");
}

void Radar::LookUp() {
    meshFilter = engine::Handle<engine::MeshFilter>(GetComponent<engine::MeshFilter>());
    engine::MeshFilter* filter = meshFilter.Get();
    if (filter && !filter->sharedMesh.Get()) {
        ownMesh_ = std::make_unique<engine::Mesh>(Owner().Name() + " radar");
        filter->sharedMesh = engine::Handle<engine::Mesh>(ownMesh_.get());
    }
    // Without a filter the handle stays empty, but the lists are still built and OnGUI looks
    // again.
    mesh = filter ? filter->sharedMesh : engine::Handle<engine::Mesh>();
    SetVertices();
}

void Radar::SetVertices() {
    // The centre and the five points need six places; a shorter list from a scene is grown.
    if (vertices.size() < static_cast<std::size_t>(kPoints)) {
        engine::Log::Warning("Radar '" + Owner().Name() + "': " + std::to_string(vertices.size()) +
                             " vertices given, " + std::to_string(kPoints) + " needed; using " +
                             std::to_string(kPoints));
        vertices.resize(kPoints);
    }
    VERTICES_COUNT = static_cast<int>(vertices.size());
    vertices[0] = x;
    vertices[1] = yazhi;
    vertices[2] = mingjie;
    vertices[3] = shanghai;
    vertices[4] = shengcun;
    vertices[5] = qianzhi;
    triangles.clear();
    for (int i = 1; i < VERTICES_COUNT; ++i) {
        triangles.push_back(0);
        triangles.push_back(i);
        // The last triangle wraps back to point 1: six vertices give (0,1,2) through (0,4,5), then
        // (0,5,1).
        triangles.push_back(i + 1 < VERTICES_COUNT ? i + 1 : 1);
    }
}

void Radar::OnGUI() {
    if (!meshFilter.Get()) LookUp();
    if (engine::Mesh* m = mesh.Get()) {
        m->vertices.clear();
        for (const engine::Vector3& v : vertices) m->vertices.push_back(v * (v.z * scale));
        m->triangles = triangles;
    }
    if (OnFinish) {
        // Moved out and cleared before the call, so a callback that sets a new OnFinish keeps it
        // for the next pass.
        auto f = std::move(OnFinish);
        OnFinish = nullptr;
        f();
    }
}

}  // namespace shell
