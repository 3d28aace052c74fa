// What the portable part of the form layer asks of each platform's part.
#pragma once

#include "Forms.h"

#include <memory>

TForm::NativePtr NewNativeForm(TForm& form);

struct Skin;

// Draws the form and each of its controls whose tag is not disableTag with the skin's colours.
void ApplySkin(TForm& form, const Skin& skin, int disableTag);

// Delivers events until the main form is closed.
void RunMessageLoop(TForm& mainForm);
