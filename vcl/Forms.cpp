// Form loading from its design table, event dispatch and the error report.
#include "Forms.h"

#include "AdvSpin.h"
#include "Dispatch.h"
#include "ExtCtrls.h"
#include "LabelledBy.h"
#include "Platform.h"
#include "StdCtrls.h"
#include "WinSkinData.h"

namespace {

std::unique_ptr<TComponent> NewComponent(TForm& form, const ComponentDesign& design) {
    switch (design.kind) {
    case ComponentKind::Label:
        return std::make_unique<TLabel>(form, design);
    case ComponentKind::SpinEdit:
        return std::make_unique<TAdvSpinEdit>(form, design);
    case ComponentKind::ComboBox:
        return std::make_unique<TComboBox>(form, design);
    case ComponentKind::Button:
        return std::make_unique<TButton>(form, design);
    case ComponentKind::SkinData:
        return std::make_unique<TSkinData>(form, design);
    case ComponentKind::Timer:
        return std::make_unique<TTimer>(form, design);
    }
    return nullptr;
}

} // namespace

TApplication* Application = nullptr;

ApplicationOwner::ApplicationOwner() : application_(std::make_unique<TApplication>()) {
    Application = application_.get();
    Dispatcher = [application = Application](const TNotifyEvent& handler, TObject* sender) {
        application->DispatchEvent(handler, sender);
    };
}

// The forms go first: their windows' last events (WM_DESTROY on Windows) still ask Application.
ApplicationOwner::~ApplicationOwner() {
    application_->DestroyForms();
    Dispatcher = nullptr;
    Application = nullptr;
}

TForm::TForm(const FormDesign& design) : TCustomForm(design), design_(design) {
    for (const ComponentDesign& component : design.components)
        components_.push_back(NewComponent(*this, component));
    NameControlsByLabels();
}

// Labels come before the controls they name in the form's order, so they are joined once all exist.
void TForm::NameControlsByLabels() {
    for (size_t i = 0; i < components_.size(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(components_[i].get()))
            label->FocusControl = Component<TControl>(design_.components[i].focusControl);
    for (const auto& component : components_) {
        auto* control = dynamic_cast<TControl*>(component.get());
        if (!control) continue;
        std::vector<const TLabel*> labels;
        for (const auto& other : components_)
            if (auto* label = dynamic_cast<const TLabel*>(other.get());
                label && label->FocusControl == control)
                labels.push_back(label);
        if (!labels.empty()) NameByLabels(*control, labels, LabelledName(labels));
    }
}

void TForm::DoCreate() {
    if (OnCreate) Application->DispatchEvent(OnCreate, this);
}

TComponent* TForm::FindComponent(std::string_view name) const {
    for (const auto& component : components_)
        if (component->Name() == name) return component.get();
    return nullptr;
}

void TApplication::Run() {
    if (TForm* main = MainForm()) {
        main->Show();
        RunMessageLoop(*main);
    }
    // Components hold native windows: release them while the platform is still up.
    DestroyForms();
}

void TApplication::DestroyForms() {
    // Taken out first, so that while they go no form is the main form; each form's pointer is null before
    // its form is destroyed.
    std::vector<CreatedForm> forms = std::move(forms_);
    forms_.clear();
    while (!forms.empty()) {
        forms.back().forget();
        forms.pop_back();
    }
}

void TApplication::DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    try {
        handler(sender);
    } catch (const std::exception& error) {
        if (TraceError) TraceError(error.what());
        const auto* raised = dynamic_cast<const Exception*>(&error);
        ShowException(raised ? raised->Message() : FromUtf8(error.what()));
    }
}

void TApplication::ShowException(std::u16string_view message) {
    if (reportOpen_) return;
    reportOpen_ = true;
    struct Reopen {
        bool& open;
        ~Reopen() { open = false; }
    } reopen{reportOpen_};
    std::u16string text(message);
    if (!text.empty() && text.back() != u'.') text += u'.';
    if (ShowErrorBox)
        ShowErrorBox(text);
    else
        ShowPlatformMessageBox(Title, text, MessageIcon::Error);
}

void TApplication::ShowNotice(std::u16string_view text) {
    ShowPlatformMessageBox(Title, text, MessageIcon::Warning);
}
