// Forms and the application object: form loading, the message loop and the error report.
#pragma once

#include "Classes.h"
#include "SysUtils.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class TForm : public TCustomForm {
  public:
    explicit TForm(const FormDesign& design);
    ~TForm() override;
    std::u16string Caption() const;
    TNotifyEvent OnCreate;
    // Runs OnCreate; called once every component exists.
    void DoCreate();
    TComponent* FindComponent(std::string_view name) const;
    template <class T> T* Component(std::string_view name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }
    const FormDesign& Design() const { return design_; }
    void Show();
    void Close();

  private:
    void NameControlsByLabels();
    const FormDesign& design_;
};

class TApplication {
  public:
    // Creates the form, runs its creation event and makes the first form created the main form. reference
    // (the form's global) points to it until the form is destroyed, then is null.
    template <class T> void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        form->DoCreate();
        forms_.push_back({std::move(form), [&reference] { reference = nullptr; }});
    }
    // Shows the main form and delivers events until it is closed.
    void Run();
    // Runs an event handler; an error that escapes it goes to the error report, its reason to TraceError.
    void DispatchEvent(const TNotifyEvent& handler, TObject* sender);
    // Where the reason of every error an event handler raised is told, shown or not: the program's trace.
    std::function<void(std::string_view reason)> TraceError;
    // The standard error report: a modal box with an error icon and the message with a full stop.
    // While one report is open, further errors are not shown again, so reports never stack up.
    void ShowException(std::u16string_view message);
    // A modal box with a warning icon and the text, over the main form: what the user must know before
    // relying on the program.
    void ShowNotice(std::u16string_view text);
    // What shows a report; the platform's modal message box unless replaced.
    std::function<void(std::u16string_view text)> ShowErrorBox;
    std::u16string Title = u"timedkey";
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form.get(); }
    // Destroys every form, the last created first; a second call finds none.
    void DestroyForms();

  private:
    struct CreatedForm {
        std::unique_ptr<TForm> form;
        std::function<void()> forget;
    };
    std::vector<CreatedForm> forms_;
    bool reportOpen_ = false;
};

// The application while an ApplicationOwner lives, else null.
extern TApplication* Application;

// Owns the application for its own lifetime, which is the program's main (or a test's): when it ends, every
// form is destroyed and Application is null again.
class ApplicationOwner {
  public:
    ApplicationOwner();
    ~ApplicationOwner();
    ApplicationOwner(const ApplicationOwner&) = delete;
    ApplicationOwner& operator=(const ApplicationOwner&) = delete;

  private:
    std::unique_ptr<TApplication> application_;
};

enum class MessageIcon { Error, Warning };

// The platform's modal message box (Windows: MessageBoxW; Qt: QMessageBox), over the active window.
void ShowPlatformMessageBox(std::u16string_view title, std::u16string_view text, MessageIcon icon);
