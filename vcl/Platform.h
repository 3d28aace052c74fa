// What the portable part of the form layer asks of each platform's part.
#pragma once

#include "Forms.h"
#include "SkinPainting.h"

#include <memory>
#include <string_view>
#include <vector>

TForm::NativePtr NewNativeForm(TForm& form);

class TLabel;

// Tells assistive technology what the control is for: name, from its labels (in the form's order), and the
// labels themselves where the platform relates a label to its control.
void NameByLabels(TControl& control, const std::vector<const TLabel*>& labels, std::u16string_view name);

// Delivers events until the main form is closed.
void RunMessageLoop(TForm& mainForm);
