// The timer component: an event every Interval milliseconds while enabled.
#pragma once

#include "Classes.h"

class TTimer : public TComponent {
  public:
    TTimer(TCustomForm& owner, const ComponentDesign& design);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    // Enabling starts events every Interval ms, the first one Interval ms after the call.
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    TNotifyEvent OnTimer;
    // Delivers one timer event to OnTimer, through the application's error report.
    void Timer();
    struct Native;
    Native& native() const { return *native_; }

  private:
    bool enabled_ = false;
    int interval_;
    std::unique_ptr<Native> native_;
};
