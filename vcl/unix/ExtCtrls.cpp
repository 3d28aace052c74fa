// The timer on Qt: a precise timer, which schedules each event on the grid of the first rather than after the
// last.
#include "../ExtCtrls.h"

#include <QTimer>

struct TTimer::Native {
    QTimer timer;
};

TTimer::TTimer(TCustomForm& owner, const ComponentDesign& design)
    : TComponent(owner, design), interval_(design.interval > 0 ? design.interval : 1000),
      native_(std::make_unique<Native>()) {
    native_->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&native_->timer, &QTimer::timeout, [this] { Timer(); });
    SetEnabled(design.enabled);
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled)
        native_->timer.start(interval_);
    else
        native_->timer.stop();
}
