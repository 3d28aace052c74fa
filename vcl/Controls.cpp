// The platform-independent behaviour of the components: event delivery and the spin edit's value rule.
#include "AdvSpin.h"
#include "Dispatch.h"
#include "ExtCtrls.h"
#include "SkinPainting.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "WinSkinData.h"

#include <string>
#include <vector>

void TLabel::Click() {
    if (OnClick) DispatchEvent(OnClick, this);
}

std::u16string LabelledName(const std::vector<const TLabel*>& labels) {
    std::u16string name;
    for (const TLabel* label : labels) {
        if (!name.empty()) name += u" … ";
        name += label->Caption();
    }
    return name;
}

void TButton::Click() {
    if (OnClick) DispatchEvent(OnClick, this);
}

void TTimer::Timer() {
    if (OnTimer) DispatchEvent(OnTimer, this);
}

int32_t TAdvSpinEdit::Value() const {
    const std::u16string text = Text();
    const std::u16string_view trimmed = Trim(text);
    if (trimmed.empty()) return 0;
    int32_t value = 0;
    return TryStrToInt(trimmed, value) ? value : MinValue;
}

void TAdvSpinEdit::SetValue(int32_t value) {
    const std::string digits = std::to_string(value);
    SetText(std::u16string(digits.begin(), digits.end()));
}

void TAdvSpinEdit::Step(int32_t delta) {
    SetValue(static_cast<int32_t>(static_cast<uint32_t>(Value()) + static_cast<uint32_t>(delta)));
}

// Created after the controls it restyles, as the form lists it after them.
TSkinData::TSkinData(TCustomForm& owner, const ComponentDesign& design)
    : TComponent(owner, design), active_(design.enabled), disableTag_(design.disableTag),
      skin_(ParseSkin(design.data)) {
    if (!active_ || !skin_) return;
    std::vector<SkinnedControl> controls;
    for (const auto& component : owner.Components())
        if (auto* control = dynamic_cast<TControl*>(component.get());
            control && control->Tag() != disableTag_)
            controls.push_back({control->Kind(), control->native()});
    ApplySkin(owner.native(), *skin_, controls);
}
