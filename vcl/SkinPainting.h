// What the skin component asks of each platform's part: to draw a form with a skin.
#pragma once

class TForm;
struct Skin;

// Draws the form and each of its controls whose tag is not disableTag with the skin's colours.
void ApplySkin(TForm& form, const Skin& skin, int disableTag);
