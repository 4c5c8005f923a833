#include "platform/backend/sdl/terrain_mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace rl {
namespace {

// A cheap hash to vary the ground colour per sample without any pattern the eye can follow.
float Jitter(int x, int z) {
  // Unsigned arithmetic makes the overflow wrap in a defined way, and a given sample gets the same
  // value on every rebuild. The low 16 bits over 65535 give 0 to 1, both ends included.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

Color GroundColor(float up, float jitter) {
  const Color grass{0.47f, 0.60f, 0.28f, 1};
  const Color earth{0.55f, 0.45f, 0.32f, 1};
  const Color rock{0.52f, 0.51f, 0.49f, 1};
  // up is the normal's y: 1 on the flat, 0.7 at 45 degrees.
  const float to_earth = std::clamp((0.93f - up) / 0.12f, 0.0f, 1.0f);
  // Earth fades in as up drops from 0.93 to 0.81, rock from 0.78 to 0.66, so there is a narrow
  // band of pure earth between them. At 45 degrees up is about 0.707, which gives roughly 0.6 rock
  // over full earth.
  const float to_rock = std::clamp((0.78f - up) / 0.12f, 0.0f, 1.0f);
  const Color c = Color::LerpUnclamped(Color::LerpUnclamped(grass, earth, to_earth), rock, to_rock);
  const float v = 0.94f + 0.12f * jitter;
  return {c.r * v, c.g * v, c.b * v, 1};
}

// Sample coordinates from `from` to `to` in steps of `step`, always ending on `to`.
std::vector<int> Steps(int from, int to, int step) {
  // From 0 to 10 in steps of 4 this gives 0, 4, 8, 10. The short last step lets a chunk cut off by
  // the grid's edge still reach its border at every level.
  std::vector<int> out;
  for (int i = from; i < to; i += step) out.push_back(i);
  out.push_back(to);
  return out;
}

// The slope at a sample from its two neighbours along one axis: their central difference, except
// at a crease, where the two one-sided slopes differ by more than 1 (45 degrees' worth): there the
// gentler side decides (flat when they climb opposite ways). A central difference would carry a
// cliff on one side (the horizon land sinking under the course at its edge) into the shading of
// the ground on the other, as a dark strip along the edge. At the border (`first`, `last`) the
// one neighbour there decides.
float Slope(float before, float at, float after, float cell, bool first, bool last) {
  const float back = (at - before) / cell, ahead = (after - at) / cell;
  if (first || last) return first ? (last ? 0 : ahead) : back;
  if (std::abs(back - ahead) <= 1) return 0.5f * (back + ahead);
  if (back * ahead <= 0) return 0;
  return std::abs(back) < std::abs(ahead) ? back : ahead;
}

class Builder {
 public:
  Builder(int rx, int rz, Vector2 cell, const std::vector<float>& heights)
      : rx_(rx), rz_(rz), cell_(cell), heights_(heights) {}

  // Coordinates outside the grid read the nearest border sample, so Samples can ask for neighbours
  // without testing for the edge.
  float At(int x, int z) const {
    x = std::clamp(x, 0, rx_ - 1);
    z = std::clamp(z, 0, rz_ - 1);
    return heights_[static_cast<size_t>(z) * static_cast<size_t>(rx_) + static_cast<size_t>(x)];
  }
  uint32_t Index(int x, int z) const {
    return static_cast<uint32_t>(z) * static_cast<uint32_t>(rx_) + static_cast<uint32_t>(x);
  }

  void Samples(MeshData& m) const {
    const size_t n = static_cast<size_t>(rx_) * static_cast<size_t>(rz_);
    m.vertices.reserve(n);
    m.normals.reserve(n);
    m.uvs.reserve(n);
    m.colors.reserve(n);
    for (int z = 0; z < rz_; ++z) {
      for (int x = 0; x < rx_; ++x) {
        const Vector3 p{static_cast<float>(x) * cell_.x, At(x, z), static_cast<float>(z) * cell_.y};
        const float dx = Slope(At(x - 1, z), At(x, z), At(x + 1, z), cell_.x, x == 0, x == rx_ - 1);
        const float dz = Slope(At(x, z - 1), At(x, z), At(x, z + 1), cell_.y, z == 0, z == rz_ - 1);
        const Vector3 normal = Vector3{-dx, 1, -dz}.normalized();
        m.vertices.push_back(p);
        m.normals.push_back(normal);
        m.uvs.push_back({p.x / TerrainMesh::kDetailTile, p.z / TerrainMesh::kDetailTile});
        m.colors.push_back(GroundColor(normal.y, Jitter(x, z)));
      }
    }
  }

  // The skirt copy of a surface vertex: same normal, colour and uv, dropped by depth.
  uint32_t Lowered(MeshData& m, int x, int z, float depth) {
    const uint32_t top = Index(x, z);
    // One lowered copy per surface vertex, shared by the walls of every level and of neighbouring
    // chunks. The depth of the first call sticks, which works because Build passes the same skirt
    // throughout.
    auto [it, added] = lowered_.emplace(top, 0);
    if (added) {
      it->second = static_cast<uint32_t>(m.vertices.size());
      Vector3 p = m.vertices[top];
      p.y -= depth;
      m.vertices.push_back(p);
      m.normals.push_back(m.normals[top]);
      m.uvs.push_back(m.uvs[top]);
      m.colors.push_back(m.colors[top]);
    }
    return it->second;
  }

 private:
  int rx_, rz_;
  Vector2 cell_;
  const std::vector<float>& heights_;
  std::map<uint32_t, uint32_t> lowered_;
};

// Appends triangle a, b, c wound to face along `facing`.
void Facing(MeshData& m, uint32_t a, uint32_t b, uint32_t c, Vector3 facing) {
  // The cross product points to the side the current winding faces; if that is against `facing`,
  // swapping two corners turns the triangle round. Callers can therefore pass corners in either
  // order.
  const Vector3 cross =
      Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
  if (Vector3::Dot(cross, facing) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

}  // namespace

int TerrainChunk::LodFor(float distance) const {
  if (size <= 0 || distance < size) return 0;
  // For a size of 64, a distance of 64 gives level 1, 130 gives 2 and 256 gives 3; the min holds
  // anything farther at 3. The early return keeps a zero size out of the division.
  const int level = 1 + static_cast<int>(std::floor(std::log2(distance / size)));
  return std::min(level, kLods - 1);
}

TerrainMesh TerrainMesh::Build(int rx, int rz, Vector2 cell, const std::vector<float>& heights) {
  TerrainMesh out;
  if (rx < 2 || rz < 2 || heights.size() != static_cast<size_t>(rx) * static_cast<size_t>(rz))
    return out;
  Builder b(rx, rz, cell, heights);
  MeshData& m = out.mesh;
  b.Samples(m);
  const auto [lo_it, hi_it] = std::minmax_element(heights.begin(), heights.end());
  // Deep enough to close any slit a coarser level leaves, which is at most the height range.
  const float skirt = std::clamp(*hi_it - *lo_it, 0.5f, 20.0f);

  for (int cz = 0; cz < rz - 1; cz += kChunkCells) {
    for (int cx = 0; cx < rx - 1; cx += kChunkCells) {
      const int x_end = std::min(cx + kChunkCells, rx - 1);
      const int z_end = std::min(cz + kChunkCells, rz - 1);
      TerrainChunk chunk;
      for (int lod = 0; lod < TerrainChunk::kLods; ++lod) {
        const int step = 1 << lod;
        const std::vector<int> xs = Steps(cx, x_end, step), zs = Steps(cz, z_end, step);
        TerrainChunk::Range& range = chunk.lods[static_cast<size_t>(lod)];
        range.first = static_cast<uint32_t>(m.indices.size());
        for (size_t j = 0; j + 1 < zs.size(); ++j) {
          for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const uint32_t a = b.Index(xs[i], zs[j]), b1 = b.Index(xs[i], zs[j + 1]);
            const uint32_t c = b.Index(xs[i + 1], zs[j + 1]), d = b.Index(xs[i + 1], zs[j]);
            // Both face up: (x,z) (x,z+1) (x+1,z+1) and (x,z) (x+1,z+1) (x+1,z).
            m.indices.insert(m.indices.end(), {a, b1, c, a, c, d});
          }
        }
        // The four skirts, each facing out of the chunk.
        const auto wall = [&](int x0, int z0, int x1, int z1, Vector3 out_dir) {
          const uint32_t t0 = b.Index(x0, z0), t1 = b.Index(x1, z1);
          const uint32_t l0 = b.Lowered(m, x0, z0, skirt), l1 = b.Lowered(m, x1, z1, skirt);
          Facing(m, t0, t1, l1, out_dir);
          Facing(m, t0, l1, l0, out_dir);
        };
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
          wall(xs[i], cz, xs[i + 1], cz, Vector3::Back());
          wall(xs[i], z_end, xs[i + 1], z_end, Vector3::Forward());
        }
        for (size_t j = 0; j + 1 < zs.size(); ++j) {
          wall(cx, zs[j], cx, zs[j + 1], Vector3::Left());
          wall(x_end, zs[j], x_end, zs[j + 1], Vector3::Right());
        }
        range.count = static_cast<uint32_t>(m.indices.size()) - range.first;
      }
      float lo = b.At(cx, cz), hi = lo;
      for (int z = cz; z <= z_end; ++z) {
        for (int x = cx; x <= x_end; ++x) {
          lo = std::min(lo, b.At(x, z));
          hi = std::max(hi, b.At(x, z));
        }
      }
      const Vector3 a{static_cast<float>(cx) * cell.x, lo - skirt, static_cast<float>(cz) * cell.y};
      const Vector3 c{static_cast<float>(x_end) * cell.x, hi, static_cast<float>(z_end) * cell.y};
      chunk.bounds = {(a + c) * 0.5f, (c - a).magnitude() * 0.5f};
      chunk.size = std::max(c.x - a.x, c.z - a.z);
      chunk.cell = std::max(cell.x, cell.y);
      out.chunks.push_back(chunk);
    }
  }
  return out;
}

}  // namespace rl
