// The font of a design row at a dpi, for the form and for a control with a font of its own.
#pragma once

#include "../Design.h"
#include "Win32Basics.h"

FontHandle NewFont(const FontDesign& design, int dpi);
