// The spin edit: an edit field holding an integer, with arrow buttons that step it by one.
#pragma once

#include "Classes.h"

#include <cstdint>

class TAdvSpinEdit : public TControl {
  public:
    TAdvSpinEdit(TCustomForm& owner, const ComponentDesign& design);
    std::u16string Text() const;
    void SetText(std::u16string_view text);
    // The trimmed text as an integer: 0 when empty, MinValue when not a valid integer. No range clamping.
    int32_t Value() const;
    void SetValue(int32_t value);
    // What the arrow buttons do: the value moves by delta and is shown again as digits.
    void Step(int32_t delta);
    int32_t MinValue = 0;
};
