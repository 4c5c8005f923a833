/*
 * Maps quality tiers to names and render settings, and steps the tier down while frames run too
 * slow. The constructor and Force set the starting tier and whether it is settled. MeasureFrame
 * then gathers a window of times and acts on its median until settled, reporting each step through
 * on_choice_.
 */
#include "platform/engine/quality_tiers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/log.h"

namespace rl {

namespace {

// LevelOf indexes this by the enum's value, so the rows must keep the order of QualityTier.
constexpr QualityLevel kLevels[] = {
    {0.5f, false, 0.35f, 0.25f, 5.0f, 1, false, true, false, true},  // low
    {1.0f, false, 0.7f, 1.0f, 1.0f, 0, true, false, true, false},    // medium
    {1.0f, true, 1.0f, 1.0f, 1.0f, 0, true, false, true, false},     // high
};

}  // namespace

std::optional<QualityTier> ParseQualityTier(std::string_view name) {
  if (name == "low") return QualityTier::kLow;
  if (name == "medium") return QualityTier::kMedium;
  if (name == "high") return QualityTier::kHigh;
  return std::nullopt;
}

const char* NameOf(QualityTier tier) {
  switch (tier) {
    case QualityTier::kLow:
      return "low";
    case QualityTier::kMedium:
      return "medium";
    case QualityTier::kHigh:
      break;
  }
  return "high";
}

const QualityLevel& LevelOf(QualityTier tier) {
  return kLevels[static_cast<int>(tier)];
}

QualityTiers::QualityTiers(std::optional<QualityTier> forced, std::optional<QualityTier> remembered,
                           std::function<void(QualityTier)> on_choice)
    : on_choice_(std::move(on_choice)) {
  Force(forced);
  if (!forced && remembered) {
    tier_ = *remembered;
    settled_ = tier_ == QualityTier::kLow;
  }
}

void QualityTiers::Force(std::optional<QualityTier> tier) {
  forced_ = tier;
  tier_ = tier.value_or(QualityTier::kHigh);
  settled_ = tier.has_value();
  frame_ms_.clear();
}

bool QualityTiers::MeasureFrame(double milliseconds, double budget_milliseconds) {
  if (settled_) return false;
  frame_ms_.push_back(milliseconds);
  if (frame_ms_.size() < kWindow) return false;
  // Takes element 30 of the 60 in sorted order, so a few slow frames do not cost a tier. With a 16
  // ms budget the limit is 14.4 ms: a median of 14 settles, 15 steps down.
  std::nth_element(frame_ms_.begin(), frame_ms_.begin() + kWindow / 2, frame_ms_.end());
  const double median = frame_ms_[kWindow / 2];
  frame_ms_.clear();
  if (median <= 0.9 * budget_milliseconds) {
    settled_ = true;
    return false;
  }
  // Low is always settled, so an unsettled tier has a rung below it.
  tier_ = static_cast<QualityTier>(static_cast<int>(tier_) - 1);
  settled_ = tier_ == QualityTier::kLow;
  Log::Info(std::string("Renderer: quality ") + NameOf(tier_) + ", frames took " +
            std::to_string(std::lround(median)) + " ms of a " +
            std::to_string(std::lround(budget_milliseconds)) + " ms budget");
  if (on_choice_) on_choice_(tier_);
  return true;
}

}  // namespace rl
