// Runs the platform's message loop for a test until a condition holds or a deadline passes.
#pragma once

#include <chrono>
#include <functional>

// Delivers the thread's events as the program's message loop would, until done() is true (checked after
// each batch of events) or the deadline has passed. Returns done().
bool PumpEventsUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);
