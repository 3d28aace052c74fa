// The skin component: while active it draws the form and its controls with the skin it carries.
#pragma once

#include "Classes.h"

class TSkinData : public TComponent {
  public:
    TSkinData(TForm& owner, const ComponentDesign& design);
    bool Active() const { return active_; }
    // A control whose tag equals DisableTag is left unskinned.
    int DisableTag() const { return disableTag_; }

  private:
    bool active_;
    int disableTag_;
};
