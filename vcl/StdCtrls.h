// Standard controls: label, push button and drop-down box with an edit field.
#pragma once

#include "Classes.h"

#include <string_view>
#include <vector>

class TLabel : public TControl {
  public:
    TLabel(TCustomForm& owner, const ComponentDesign& design);
    std::u16string Caption() const;
    TNotifyEvent OnClick;
    void Click();
    // The control whose purpose the caption states, set when the form is loaded; nullptr for none.
    TControl* FocusControl = nullptr;
};

// What a control's labels (those whose FocusControl it is, in the form's order) say it is for, as assistive
// technology reads it out: their captions with " … " between, where the control's value stands in a phrase
// that its labels begin before it and end after it ("每隔 … 秒执行一次").
std::u16string LabelledName(const std::vector<const TLabel*>& labels);

class TButton : public TControl {
  public:
    TButton(TCustomForm& owner, const ComponentDesign& design);
    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);
    TNotifyEvent OnClick;
    void Click();
};

class TComboBox : public TControl {
  public:
    TComboBox(TCustomForm& owner, const ComponentDesign& design);
    std::u16string Text() const; // what the edit field shows
    void SetText(std::u16string_view text);
    void AddItem(std::u16string_view row); // appends at the end of the list
    int ItemCount() const;
    std::u16string Item(int index) const;
    int ItemIndex() const; // -1 when no row is selected
    void SetItemIndex(int index);
};
