#pragma once
// Meshes are generated in code: a unit sphere (diameter 1), a unit box, a cylinder
// (diameter 1, height 1) and a 1x1 plane facing +y, all centred on the origin.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine::render {

enum class MeshShape : std::uint8_t { Sphere, Box, Cylinder, Plane, Quad };
inline constexpr int kMeshShapeCount = 5;

// "sphere", "box", "cylinder", "plane", "quad" (a 1x1 square in the xy plane facing +z).
const char* meshShapeName(MeshShape shape);
// Throws std::invalid_argument listing the known names.
MeshShape parseMeshShape(std::string_view name);

struct Vertex {
  Vector3 position;
  Vector3 normal;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;  // triangles, counter-clockwise seen from outside
};

MeshData makeMesh(MeshShape shape);
MeshData makeSphere(int segments, int rings);
MeshData makeBox();
MeshData makeCylinder(int segments);
MeshData makePlane();
MeshData makeQuad();

}  // namespace engine::render
