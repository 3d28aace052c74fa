// The skin component: while active it draws the form and its controls with the skin it carries.
#pragma once

#include "Classes.h"
#include "Skin.h"

#include <optional>

class TSkinData : public TComponent {
  public:
    TSkinData(TCustomForm& owner, const ComponentDesign& design);
    bool Active() const { return active_; }
    // A control whose tag equals DisableTag is left unskinned.
    int DisableTag() const { return disableTag_; }
    // The skin carried, or nothing when its data could not be read.
    const std::optional<Skin>& SkinStore() const { return skin_; }

  private:
    bool active_;
    int disableTag_;
    std::optional<Skin> skin_;
};
