/*
 * Generates the vertices and triangle indices of the built-in shapes and maps shapes to and from
 * their names. makeMesh picks the generator and its level of detail. The flat shapes are put
 * together from addQuad, while the sphere and cylinder walk angles around the y axis. Indices are
 * 16 bits wide, so a mesh can address at most 65536 vertices.
 */
#include "engine/render/mesh.h"

#include <stdexcept>
#include <string>

namespace engine::render {

namespace {
// Indexed by the enum's value, so the order must follow MeshShape; a shape added there needs its
// name at the same position here.
constexpr const char* kNames[kMeshShapeCount] = {"sphere", "box", "cylinder", "plane", "quad"};

// u and v are the full edge vectors, and u x v must point along the normal or the face winds the
// wrong way. The corners are pushed as 0 = -u-v, 1 = +u-v, 2 = -u+v, 3 = +u+v, so triangles 0,1,3
// and 0,3,2 both run counter-clockwise.
void addQuad(MeshData& mesh, Vector3 centre, Vector3 u, Vector3 v, Vector3 normal) {
  auto base = std::uint16_t(mesh.vertices.size());
  for (float sv : {-0.5f, 0.5f})
    for (float su : {-0.5f, 0.5f}) mesh.vertices.push_back({centre + u * su + v * sv, normal});
  for (int i : {0, 1, 3, 0, 3, 2}) mesh.indices.push_back(std::uint16_t(base + i));
}
}  // namespace

const char* meshShapeName(MeshShape shape) {
  return kNames[int(shape)];
}

MeshShape parseMeshShape(std::string_view name) {
  for (int i = 0; i < kMeshShapeCount; ++i)
    if (name == kNames[i]) return MeshShape(i);
  throw std::invalid_argument("unknown mesh '" + std::string(name) +
                              "' (expected sphere, box, cylinder, plane or quad)");
}

MeshData makeMesh(MeshShape shape) {
  switch (shape) {
    case MeshShape::Sphere:
      return makeSphere(20, 12);
    case MeshShape::Box:
      return makeBox();
    case MeshShape::Cylinder:
      return makeCylinder(24);
    case MeshShape::Plane:
      return makePlane();
    case MeshShape::Quad:
      return makeQuad();
  }
  // Reached only by a value cast from outside the enum.
  throw std::invalid_argument("unknown mesh shape");
}

// Both counts must be at least 1, since they divide. Each ring repeats its first position at the
// end, so a + 1 needs no wrap-around: 20 segments and 12 rings give 21 * 13 = 273 vertices.
MeshData makeSphere(int segments, int rings) {
  MeshData mesh;
  for (int r = 0; r <= rings; ++r) {
    float phi = kPi * float(r) / float(rings);
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * kPi * float(s) / float(segments);
      Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta)};
      mesh.vertices.push_back({n * 0.5f, n});
    }
  }
  int stride = segments + 1;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a lies on the upper ring and b straight below it. On the top ring a and a + 1 are both the
      // pole, on the bottom one b and b + 1 are.
      auto a = std::uint16_t(r * stride + s), b = std::uint16_t(a + stride);
      // Skip the degenerate triangles at the poles.
      if (r != 0) mesh.indices.insert(mesh.indices.end(), {a, b, std::uint16_t(a + 1)});
      if (r != rings - 1)
        mesh.indices.insert(mesh.indices.end(), {std::uint16_t(a + 1), b, std::uint16_t(b + 1)});
    }
  return mesh;
}

MeshData makeBox() {
  MeshData mesh;
  addQuad(mesh, {0.5f, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  addQuad(mesh, {-0.5f, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
  addQuad(mesh, {0, 0.5f, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  addQuad(mesh, {0, -0.5f, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  addQuad(mesh, {0, 0, 0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  addQuad(mesh, {0, 0, -0.5f}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
  return mesh;
}

MeshData makeCylinder(int segments) {
  MeshData mesh;
  // Side: a ring of vertex pairs with outward normals.
  for (int s = 0; s <= segments; ++s) {
    float theta = 2 * kPi * float(s) / float(segments);
    Vector3 n{std::cos(theta), 0, -std::sin(theta)};
    mesh.vertices.push_back({{n.x * 0.5f, -0.5f, n.z * 0.5f}, n});
    mesh.vertices.push_back({{n.x * 0.5f, 0.5f, n.z * 0.5f}, n});
  }
  for (int s = 0; s < segments; ++s) {
    // Each step around added a bottom and then a top vertex, so a and a + 1 are one edge of the
    // strip, a + 2 and a + 3 the next.
    auto a = std::uint16_t(2 * s);
    mesh.indices.insert(mesh.indices.end(),
                        {a, std::uint16_t(a + 2), std::uint16_t(a + 1), std::uint16_t(a + 1),
                         std::uint16_t(a + 2), std::uint16_t(a + 3)});
  }
  // Caps: a centre vertex and a fan.
  for (float y : {0.5f, -0.5f}) {
    // The caps get vertices of their own because the rim's normals point outward there, not up or
    // down.
    auto centre = std::uint16_t(mesh.vertices.size());
    Vector3 n{0, y > 0 ? 1.0f : -1.0f, 0};
    mesh.vertices.push_back({{0, y, 0}, n});
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * kPi * float(s) / float(segments);
      mesh.vertices.push_back({{std::cos(theta) * 0.5f, y, -std::sin(theta) * 0.5f}, n});
    }
    for (int s = 0; s < segments; ++s) {
      auto a = std::uint16_t(centre + 1 + s), b = std::uint16_t(a + 1);
      // Growing theta runs counter-clockwise seen from above, so the lower cap swaps a and b to
      // face down.
      if (y > 0)
        mesh.indices.insert(mesh.indices.end(), {centre, a, b});
      else
        mesh.indices.insert(mesh.indices.end(), {centre, b, a});
    }
  }
  return mesh;
}

MeshData makePlane() {
  MeshData mesh;
  addQuad(mesh, {0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  return mesh;
}

MeshData makeQuad() {
  MeshData mesh;
  addQuad(mesh, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  return mesh;
}

}  // namespace engine::render
