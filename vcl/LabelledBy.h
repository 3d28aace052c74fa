// What the form asks of each platform's controls: to tell assistive technology what a control is for.
#pragma once

#include "Classes.h"

#include <string_view>
#include <vector>

class TLabel;

// Names the control by its labels (in the form's order), and relates the labels themselves to it where the
// platform does that.
void NameByLabels(TControl& control, const std::vector<const TLabel*>& labels, std::u16string_view name);
