// Wall-clock time for the receivers' logs, so that shell scripts can line them up with their own moments
// ($EPOCHREALTIME).
#pragma once

#include <ctime>

inline double EpochMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}
