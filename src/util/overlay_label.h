#pragma once
// A text line that game-wide tools (the screenshot notice, the frame-rate readout) put over any
// scene without the scene file knowing: an object on the "UI" layer under the scene's UI root,
// carrying a UILabel. It belongs to the scene and goes with it; callers keep a handle and make
// a new one in the next scene.

#include <string>

#include "core/vector.h"
#include "platform/ui/ui_label.h"

namespace rl {

class Engine;

// `corner` places the label at that edge of the visible canvas (kTopRight, kTop, ...), `inset`
// UI units in from it. nullptr when the scene has no UI root to draw it in.
UILabel* AddOverlayLabel(Engine& engine, const std::string& name, UIPivot corner, Vector2 inset,
                         int font_size, float width);

}  // namespace rl
