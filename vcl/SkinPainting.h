// What the skin component asks of each platform's part: to draw a form and its controls with a skin.
#pragma once

#include "Classes.h"

#include <span>

struct Skin;

// A control as the painting needs it: what kind it is and its native window, not the control itself.
struct SkinnedControl {
    ComponentKind kind;
    TControl::Native& native;
};

// Draws the form and each of the controls given with the skin's colours.
void ApplySkin(TCustomForm::Native& form, const Skin& skin, std::span<const SkinnedControl> controls);
