// How a control follows its form's dpi, at creation and on a move to a monitor of another scale.
#pragma once

#include "Native.h"

// Gives a control the place, size and font of its design at the form's dpi.
void ScaleControl(TControl::Native& native, const TCustomForm::Native& form);
