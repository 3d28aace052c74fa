// How a component hands an event to its handler knowing nothing of the application: through the
// dispatcher that the application puts in place for its lifetime.
#pragma once

#include "Classes.h"

#include <functional>

// Runs the handler for the sender; an error that escapes it goes to the application's report.
using EventDispatcher = std::function<void(const TNotifyEvent& handler, TObject* sender)>;

// The application's dispatcher while an ApplicationOwner lives, else empty.
extern EventDispatcher Dispatcher;

inline void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    Dispatcher(handler, sender);
}
