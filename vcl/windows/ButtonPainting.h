// Skinned push buttons, owner-drawn: how the form has them painted.
#pragma once

#include "../Skin.h"
#include "Win32Basics.h"

// Paints an owner-drawn push button in the skin's colours.
void DrawSkinnedButton(const DRAWITEMSTRUCT& item, const Skin& skin, HBRUSH face);
