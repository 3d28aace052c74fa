// The event dispatcher's one place, apart from the application that fills it and the components that use it.
#include "Dispatch.h"

EventDispatcher Dispatcher;
