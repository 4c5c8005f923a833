#pragma once
// The built-in meshes a MeshRenderer names by PrimitiveMesh, centred on the object's origin:
//   box       1 x 1 x 1
//   sphere    diameter 1
//   cylinder  diameter 1, 2 tall along Y (the usual engine primitive, so a default capsule or
//             cylinder collider matches it)
//   capsule   diameter 1, 2 tall along Y, hemispherical ends
//   plane     1 x 1 in XZ, facing +Y
//   quad      1 x 1 in XY, facing -Z (toward a camera that looks down +Z)
// Triangles are wound so that Cross(b - a, c - a) points out of the front face: clockwise as
// seen from the front on the game's left-handed axes, which is what the renderer culls by.

#include "platform/engine/mesh_renderer.h"

namespace rl {

class PrimitiveMeshes {
 public:
  // An empty mesh for kNone.
  static MeshData Build(PrimitiveMesh primitive);

  // Fills normals with area-weighted vertex normals when the mesh has none (or a wrong count).
  static void EnsureNormals(MeshData& mesh);
};

}  // namespace rl
