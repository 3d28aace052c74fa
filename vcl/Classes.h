// Base classes of the form layer: objects, components owned by a form, and their event type.
#pragma once

#include "Design.h"

#include <functional>
#include <memory>
#include <string>

class TObject {
  public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TForm;

class TComponent : public TObject {
  public:
    TComponent(TForm& owner, const ComponentDesign& design)
        : owner_(owner), name_(design.name), tag_(design.tag) {}
    std::string_view Name() const { return name_; }
    TForm& Owner() const { return owner_; }
    int Tag() const { return tag_; }

  private:
    TForm& owner_;
    std::string_view name_;
    int tag_;
};

// A visible component: its native window or widget is held by the platform layer.
class TControl : public TComponent {
  public:
    TControl(TForm& owner, const ComponentDesign& design);
    ~TControl() override;
    struct Native;
    Native& native() const { return *native_; }

  protected:
    std::unique_ptr<Native> native_;
};
