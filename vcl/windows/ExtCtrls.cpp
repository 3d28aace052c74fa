// The timer on Win32. Each event is scheduled on the grid of the first, so lateness does not add up.
#include "../ExtCtrls.h"
#include "Native.h"

// Handles one WM_TIMER of the timer: aims at the next point of its grid, then delivers the event.
void DeliverTimerEvent(TTimer& timer);

struct TTimer::Native {
    HWND window = nullptr; // the owner form's window, which receives WM_TIMER
    LONGLONG next = 0;     // due time of the next event, in performance-counter ticks
};

namespace {

LONGLONG Now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

LONGLONG TicksPerMillisecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart / 1000;
}

UINT_PTR IdOf(const TTimer* timer) {
    return reinterpret_cast<UINT_PTR>(timer);
}

// Arms the system timer for the time left until the next due time.
void Arm(const TTimer* timer, const TTimer::Native& native) {
    const LONGLONG left = (native.next - Now()) / TicksPerMillisecond();
    SetTimer(native.window, IdOf(timer),
             static_cast<UINT>(left > USER_TIMER_MINIMUM ? left : USER_TIMER_MINIMUM), nullptr);
}

} // namespace

TTimer::TTimer(TCustomForm& owner, const ComponentDesign& design)
    : TComponent(owner, design), interval_(design.interval > 0 ? design.interval : 1000),
      native_(std::make_unique<Native>()) {
    native_->window = owner.native().window.get();
    owner.native().timers[IdOf(this)] = [this] { DeliverTimerEvent(*this); };
    SetEnabled(design.enabled);
}

TTimer::~TTimer() {
    KillTimer(native_->window, IdOf(this));
    Owner().native().timers.erase(IdOf(this));
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) {
        KillTimer(native_->window, IdOf(this));
        return;
    }
    native_->next = Now() + interval_ * TicksPerMillisecond();
    Arm(this, *native_);
}

void DeliverTimerEvent(TTimer& timer) {
    TTimer::Native& native = timer.native();
    if (!timer.Enabled()) return;
    const LONGLONG period = timer.Interval() * TicksPerMillisecond();
    native.next += period;
    // Far behind (the machine slept or was stalled): start a new grid rather than firing a burst.
    if (native.next <= Now()) native.next = Now() + period;
    Arm(&timer, native);
    timer.Timer();
}
