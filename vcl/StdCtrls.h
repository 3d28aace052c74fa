// Standard controls: label, push button and drop-down box with an edit field.
#pragma once

#include "Classes.h"

#include <string_view>

class TLabel : public TControl {
  public:
    TLabel(TForm& owner, const ComponentDesign& design);
    std::u16string Caption() const;
    TNotifyEvent OnClick;
    void Click();
};

class TButton : public TControl {
  public:
    TButton(TForm& owner, const ComponentDesign& design);
    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);
    TNotifyEvent OnClick;
    void Click();
};

class TComboBox : public TControl {
  public:
    TComboBox(TForm& owner, const ComponentDesign& design);
    std::u16string Text() const; // what the edit field shows
    void SetText(std::u16string_view text);
    void AddItem(std::u16string_view row); // appends at the end of the list
    int ItemCount() const;
    std::u16string Item(int index) const;
    int ItemIndex() const; // -1 when no row is selected
    void SetItemIndex(int index);
};
