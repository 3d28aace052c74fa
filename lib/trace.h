// The trace for bug reports: what the program found and did, as lines on standard error, where the user asked
// for them with TIMEDKEY_TRACE=1; without that nothing is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Reads TIMEDKEY_TRACE once: the program calls it first thing, before anything it would trace.
void StartTraceFromEnvironment();

// Where the lines go from now on; an empty sink turns the trace off. Tests hand their own.
void TraceTo(std::function<void(std::string_view line)> sink);

// Whether lines go anywhere: a line that takes work to make is made only then.
bool Tracing();

void Trace(std::string_view line);

// A virtual key as the trace writes it: 0x41.
std::string TraceHex(uint32_t value);
