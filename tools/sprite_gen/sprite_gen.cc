// Writes the HUD's generated pictures into a content/sprites folder: the steering wheel, the
// gas and brake pedals released and pressed, the gear button in drive and reverse, the soft
// shadow under the garage's display model, and the game's icon (the window's, and the desktop's
// after an install). Each is drawn from shapes given as signed distances, sampled 4 x 4 times per
// pixel for smooth edges, and written as RGBA PNG (transparent outside the shape).
//
//   rl_sprite_gen OUTPUT_FOLDER

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// A layer: coverage distance (negative inside) and colour at a point, in the picture's own
// coordinates (-1..1 across, y up).
struct Layer {
  std::function<float(float, float)> distance;
  Rgba color;
  // Picture units over which the layer fades in from its edge (0: a crisp edge).
  float softness = 0;
};

float Length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

float Circle(float x, float y, float radius) {
  return Length(x, y) - radius;
}

float Ring(float x, float y, float inner, float outer) {
  const float d = Length(x, y);
  return std::max(inner - d, d - outer);
}

// A box of half extents (hx, hy) with corner radii right-top, right-bottom, left-top,
// left-bottom.
float RoundBox(float x, float y, float hx, float hy, float rt, float rb, float lt, float lb) {
  const float r = x > 0 ? (y > 0 ? rt : rb) : (y > 0 ? lt : lb);
  const float qx = std::fabs(x) - hx + r, qy = std::fabs(y) - hy + r;
  return std::min(std::max(qx, qy), 0.0f) + Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) - r;
}

float Segment(float x, float y, float ax, float ay, float bx, float by, float width) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float k = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return Length(px - dx * k, py - dy * k) - width;
}

float Stroke(float d, float width) {
  return std::fabs(d) - width;
}

bool Write(const std::filesystem::path& file, int size, const std::vector<Layer>& layers) {
  constexpr int kSub = 4;
  std::vector<unsigned char> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgba sum;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSub) /
                              static_cast<float>(size) * 2 -
                          1;
          const float y = 1 - (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSub) /
                                  static_cast<float>(size) * 2;
          Rgba c;  // layers painted over each other, premultiplied
          for (const Layer& layer : layers) {
            const float d = layer.distance(x, y);
            if (d > 0) continue;
            float a = layer.color.a;
            if (layer.softness > 0) {
              const float t = std::min(-d / layer.softness, 1.0f);
              a *= t * t * (3 - 2 * t);
            }
            c.r = layer.color.r * a + c.r * (1 - a);
            c.g = layer.color.g * a + c.g * (1 - a);
            c.b = layer.color.b * a + c.b * (1 - a);
            c.a = a + c.a * (1 - a);
          }
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          sum.a += c.a;
        }
      }
      const float n = kSub * kSub;
      const float a = sum.a / n;
      unsigned char* out =
          &pixels[(static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) *
                  4];
      const auto byte = [](float v) {
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
      };
      out[0] = byte(a > 0 ? sum.r / n / a : 0);
      out[1] = byte(a > 0 ? sum.g / n / a : 0);
      out[2] = byte(a > 0 ? sum.b / n / a : 0);
      out[3] = byte(a);
    }
  }
  return stbi_write_png(file.string().c_str(), size, size, 4, pixels.data(), size * 4) != 0;
}

constexpr Rgba kTyre{0.13f, 0.13f, 0.14f, 0.95f};
constexpr Rgba kGrip{0.24f, 0.24f, 0.26f, 1};
constexpr Rgba kMetal{0.62f, 0.64f, 0.67f, 1};
constexpr Rgba kMetalDark{0.36f, 0.38f, 0.41f, 1};
constexpr Rgba kMark{0.96f, 0.62f, 0.12f, 1};
constexpr Rgba kWhite{0.96f, 0.96f, 0.96f, 1};
constexpr Rgba kPressedRing{1.0f, 0.78f, 0.25f, 1};

// Rim, three spokes and the hub, with a mark at twelve o'clock so a turn shows.
std::vector<Layer> Wheel() {
  return {
      {[](float x, float y) { return Ring(x, y, 0.76f, 0.97f); }, kTyre},
      {[](float x, float y) { return Ring(x, y, 0.80f, 0.93f); }, kGrip},
      {[](float x, float y) {
         return std::min({Segment(x, y, -0.8f, 0.02f, 0.8f, 0.02f, 0.085f),
                          Segment(x, y, 0, 0, 0, -0.8f, 0.085f)});
       },
       kTyre},
      {[](float x, float y) { return Circle(x, y, 0.27f); }, kTyre},
      {[](float x, float y) { return Circle(x, y, 0.2f); }, kMetalDark},
      {[](float x, float y) { return Stroke(Circle(x, y, 0.12f), 0.025f); }, kMetal},
      {[](float x, float y) {
         return RoundBox(x, y - 0.865f, 0.07f, 0.11f, 0.03f, 0.03f, 0.03f, 0.03f);
       },
       kMark},
  };
}

// A pedal plate with ribs. The gas pedal is tall and narrow, the brake pedal wide; pressed, the
// plate sinks (drawn smaller and darker) inside a bright ring, so the state reads without
// colour too.
std::vector<Layer> Pedal(float hx, float hy, bool pressed) {
  const float k = pressed ? 0.86f : 1.0f;
  const float w = hx * k, h = hy * k;
  const Rgba plate = pressed ? kMetalDark : kMetal;
  const Rgba rib = pressed ? Rgba{0.22f, 0.23f, 0.25f, 1} : kMetalDark;
  std::vector<Layer> layers;
  if (pressed)
    layers.push_back({[hx, hy](float x, float y) {
                        return Stroke(RoundBox(x, y, hx, hy, 0.14f, 0.14f, 0.14f, 0.14f), 0.05f);
                      },
                      kPressedRing});
  layers.push_back(
      {[w, h](float x, float y) { return RoundBox(x, y, w, h, 0.12f, 0.12f, 0.12f, 0.12f); },
       kTyre});
  layers.push_back({[w, h](float x, float y) {
                      return RoundBox(x, y, w - 0.05f, h - 0.05f, 0.09f, 0.09f, 0.09f, 0.09f);
                    },
                    plate});
  for (int i = -3; i <= 3; ++i) {
    const float ry = static_cast<float>(i) * (h - 0.12f) / 3.0f;
    layers.push_back(
        {[w, ry](float x, float y) { return Segment(x, y, -w + 0.16f, ry, w - 0.16f, ry, 0.025f); },
         rib});
  }
  return layers;
}

// The gear button: a dark tile with the letter of the gear in use.
std::vector<Layer> Gear(bool reverse) {
  std::vector<Layer> layers = {
      {[](float x, float y) { return RoundBox(x, y, 0.92f, 0.92f, 0.2f, 0.2f, 0.2f, 0.2f); },
       Rgba{0.1f, 0.1f, 0.12f, 0.85f}},
      {[](float x, float y) {
         return Stroke(RoundBox(x, y, 0.86f, 0.86f, 0.16f, 0.16f, 0.16f, 0.16f), 0.02f);
       },
       kMetalDark}};
  constexpr float kLine = 0.075f;
  if (reverse) {
    layers.push_back({[](float x, float y) {
                        const float bar = Segment(x, y, -0.28f, -0.5f, -0.28f, 0.5f, kLine);
                        const float bowl = x < -0.28f ? 1.0f
                                                      : Stroke(RoundBox(x + 0.04f, y - 0.22f, 0.24f,
                                                                        0.28f, 0.26f, 0.26f, 0, 0),
                                                               kLine);
                        const float leg = Segment(x, y, -0.02f, -0.04f, 0.3f, -0.5f, kLine);
                        return std::min({bar, bowl, leg});
                      },
                      kWhite});
  } else {
    layers.push_back({[](float x, float y) {
                        return Stroke(RoundBox(x, y, 0.3f, 0.5f, 0.42f, 0.42f, 0, 0), kLine);
                      },
                      kWhite});
  }
  return layers;
}

// The game's icon: a 4x4 on a ridge under an evening sky, on a rounded tile.
std::vector<Layer> Icon() {
  const auto tile = [](float x, float y) {
    return RoundBox(x, y, 0.94f, 0.94f, 0.3f, 0.3f, 0.3f, 0.3f);
  };
  const auto ridge = [](float x) { return -0.38f + 0.16f * std::sin(x * 2.2f + 0.6f); };
  const auto on_tile = [tile](std::function<float(float, float)> shape) {
    return [tile, shape](float x, float y) { return std::max(tile(x, y), shape(x, y)); };
  };
  // The vehicle leans with the ridge under it.
  constexpr float kLean = 0.16f;
  const auto lean = [](float x, float y, float* u, float* v) {
    const float c = std::cos(kLean), s = std::sin(kLean);
    *u = x * c + (y + 0.02f) * s;
    *v = -x * s + (y + 0.02f) * c;
  };
  const Rgba paint{0.86f, 0.28f, 0.16f, 1};
  return {
      {tile, Rgba{0.22f, 0.42f, 0.68f, 1}},
      {on_tile([](float, float y) { return y - 0.1f; }), Rgba{0.93f, 0.6f, 0.32f, 1}},
      {on_tile([](float x, float y) { return Circle(x + 0.52f, y - 0.42f, 0.2f); }), kMark},
      {on_tile([ridge](float x, float y) { return y - ridge(x); }), Rgba{0.24f, 0.36f, 0.2f, 1}},
      {[lean](float x, float y) {
         float u, v;
         lean(x, y, &u, &v);
         return std::min(RoundBox(u, v + 0.02f, 0.56f, 0.15f, 0.08f, 0.08f, 0.08f, 0.08f),
                         RoundBox(u + 0.06f, v - 0.2f, 0.3f, 0.13f, 0.1f, 0.02f, 0.04f, 0.02f));
       },
       paint},
      {[lean](float x, float y) {
         float u, v;
         lean(x, y, &u, &v);
         return RoundBox(u - 0.1f, v - 0.21f, 0.12f, 0.07f, 0.05f, 0.02f, 0.02f, 0.02f);
       },
       Rgba{0.7f, 0.85f, 0.95f, 1}},
      {[lean](float x, float y) {
         float u, v;
         lean(x, y, &u, &v);
         return std::min(Circle(u + 0.34f, v + 0.18f, 0.19f), Circle(u - 0.34f, v + 0.18f, 0.19f));
       },
       kTyre},
      {[lean](float x, float y) {
         float u, v;
         lean(x, y, &u, &v);
         return std::min(Circle(u + 0.34f, v + 0.18f, 0.08f), Circle(u - 0.34f, v + 0.18f, 0.08f));
       },
       kMetal},
  };
}

// The soft shadow a display model casts on the garage's stand: dark in the middle, fading out
// over most of the way to the picture's edges (stretched over the vehicle's footprint).
std::vector<Layer> StandShadow() {
  return {{[](float x, float y) { return RoundBox(x, y, 0.98f, 0.98f, 0.5f, 0.5f, 0.5f, 0.5f); },
           {0.02f, 0.02f, 0.03f, 1},
           0.75f}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rl_sprite_gen OUTPUT_FOLDER\n");
    return 64;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct Picture {
    const char* name;
    int size;
    std::vector<Layer> layers;
  };
  const Picture pictures[] = {
      {"wheel", 256, Wheel()},
      {"pedal_gas", 128, Pedal(0.5f, 0.9f, false)},
      {"pedal_gas_down", 128, Pedal(0.5f, 0.9f, true)},
      {"pedal_brake", 128, Pedal(0.9f, 0.62f, false)},
      {"pedal_brake_down", 128, Pedal(0.9f, 0.62f, true)},
      {"gear_d", 128, Gear(false)},
      {"gear_r", 128, Gear(true)},
      {"icon", 256, Icon()},
      {"stand_shadow", 64, StandShadow()},
  };
  for (const Picture& p : pictures) {
    // Written beside the target and renamed, so a reader never sees half a picture.
    const std::filesystem::path file = folder / (std::string(p.name) + ".png");
    const std::filesystem::path part = file.string() + ".part";
    if (!Write(part, p.size, p.layers)) {
      std::fprintf(stderr, "rl_sprite_gen: cannot write %s\n", part.string().c_str());
      return 1;
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
      std::fprintf(stderr, "rl_sprite_gen: %s: %s\n", file.string().c_str(), ec.message().c_str());
      return 1;
    }
  }
  return 0;
}
