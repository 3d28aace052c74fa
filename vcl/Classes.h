// Base classes of the form layer: objects, components owned by a form, and their event type.
#pragma once

#include "Design.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
  public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TCustomForm;

class TComponent : public TObject {
  public:
    TComponent(TCustomForm& owner, const ComponentDesign& design)
        : owner_(owner), name_(design.name), kind_(design.kind), tag_(design.tag) {}
    std::string_view Name() const { return name_; }
    TCustomForm& Owner() const { return owner_; }
    ComponentKind Kind() const { return kind_; }
    int Tag() const { return tag_; }

  private:
    TCustomForm& owner_;
    std::string_view name_;
    ComponentKind kind_;
    int tag_;
};

// A visible component: its native window or widget is held by the platform layer.
class TControl : public TComponent {
  public:
    TControl(TCustomForm& owner, const ComponentDesign& design);
    ~TControl() override;
    struct Native;
    Native& native() const { return *native_; }

  protected:
    std::unique_ptr<Native> native_;
};

// What a form's components see of it: its native window, the parent of their own, and the components made
// so far. Components know the form by this alone, so that they and the form (Forms.h) do not need each other.
class TCustomForm : public TObject {
  public:
    ~TCustomForm() override;
    struct Native;
    Native& native() const { return *native_; }
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }

  protected:
    // Makes the form's native window, of the design's caption, size and font (each platform's part).
    explicit TCustomForm(const FormDesign& design);
    std::unique_ptr<Native> native_;
    std::vector<std::unique_ptr<TComponent>> components_;
};
