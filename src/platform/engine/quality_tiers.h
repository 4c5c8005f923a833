#pragma once
// How much the picture costs: three tiers, from what a software rasteriser on two cores can hold
// at 60 Hz (low) to everything on (high).
//
//   tier    3D resolution        shadows  props (decorative)  particles  ground detail
//   low     0.5, pixels doubled  off      35 %                1/4 pool   coarser 5x sooner, the
//                                                                        horizon 1 level coarser,
//                                                                        no grain, patches per
//                                                                        vertex
//   medium  1                    off      70 %                full pool  full
//   high    1                    on       100 %               full pool  full
// The low tier also draws props and vehicles from their low-poly variants where the model file
// has them (MeshRenderer, PropScatter); they are picked when an object is read or the props are
// merged, so a tier changed in the middle of a scene shows from the next scene on.
//
// A tier is forced (config.json "quality", or the settings page) or chosen automatically: the
// renderer reports each frame's drawing time, and while the median of a 60-frame window takes
// more than 90 percent of the frame budget the tier steps down one rung (high to medium first,
// which turns the shadows off). The first window inside the budget, or the low tier, settles the
// choice; `on_choice` hears every tier the automatic choice steps to, so the next start can begin
// there. Props that collide (PropScatter's solid ones) are never thinned: the ground a vehicle
// drives on is the same on every tier.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine_system.h"

namespace rl {

enum class QualityTier { kLow = 0, kMedium = 1, kHigh = 2 };

struct QualityLevel {
  float resolution_scale;  // of the 3D pass's frame target, 0..1
  bool shadows;
  float prop_density;  // share of the decorative props placed
  // Share of the particle pool the dust and spray may fill (0: none).
  float particle_share;
  // Terrain level of detail: distances to the ground count this many times longer, so its
  // coarser levels start nearer (1: the full detail).
  float terrain_lod_distance;
  // Levels of detail coarser for far land (the horizon beyond the play area, whose samples lie
  // 8 m or more apart).
  int far_land_lod_bias;
  bool ground_grain;   // the ground's detail texture (its noise shading stays)
  bool coarse_ground;  // the ground's broad patches from its vertices, fine grain per pixel
  // A 3D pass drawn smaller is scaled up filtered; without, each pixel is repeated (on a
  // software rasteriser the filtered copy of a whole window costs milliseconds).
  bool smooth_upscale;
  // Models drawn from their low-poly variants ("<node>_Low") where the file has them.
  bool low_poly_models;
};

// "low", "medium", "high"; nullopt for anything else ("auto" included).
std::optional<QualityTier> ParseQualityTier(std::string_view name);
const char* NameOf(QualityTier tier);
const QualityLevel& LevelOf(QualityTier tier);

class QualityTiers : public EngineSystem {
 public:
  // `forced`: the player's tier, never changed by measuring. Otherwise automatic, from
  // `remembered` (an earlier run's choice) or high.
  QualityTiers(std::optional<QualityTier> forced, std::optional<QualityTier> remembered,
               std::function<void(QualityTier)> on_choice = {});

  QualityTier tier() const { return tier_; }
  const QualityLevel& level() const { return LevelOf(tier_); }
  bool automatic() const { return !forced_; }
  // True once measuring is over (forced, a window fitted the budget, or the low tier).
  bool settled() const { return settled_; }

  // One frame's drawing time against the frame budget, both in milliseconds. True when the
  // tier just stepped down.
  bool MeasureFrame(double milliseconds, double budget_milliseconds);
  // The settings page's choice: a tier, or nullopt for automatic (measuring again from high).
  void Force(std::optional<QualityTier> tier);

  static constexpr size_t kWindow = 60;

 private:
  std::optional<QualityTier> forced_;
  std::function<void(QualityTier)> on_choice_;
  QualityTier tier_ = QualityTier::kHigh;
  bool settled_ = false;
  std::vector<double> frame_ms_;
};

}  // namespace rl
