// What the portable part of the form layer asks of each platform's part.
#pragma once

#include "Forms.h"

#include <memory>

TForm::NativePtr NewNativeForm(TForm& form);

// Delivers events until the main form is closed.
void RunMessageLoop(TForm& mainForm);
