// Handlers of the signals that end the process (SIGINT, SIGTERM), in place while this lives and put back as
// they were when it goes; a signal the parent chose to ignore stays ignored.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>

class TerminateHandlers {
  public:
    explicit TerminateHandlers(void (*handler)(int)) {
        for (size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], nullptr, &saved_[i]);
            if (saved_[i].sa_handler != SIG_DFL) continue;
            struct sigaction action {};
            action.sa_handler = handler;
            sigemptyset(&action.sa_mask);
            replaced_[i] = sigaction(kSignals[i], &action, nullptr) == 0;
        }
    }
    ~TerminateHandlers() {
        for (size_t i = 0; i < kSignals.size(); ++i)
            if (replaced_[i]) sigaction(kSignals[i], &saved_[i], nullptr);
    }
    TerminateHandlers(const TerminateHandlers&) = delete;
    TerminateHandlers& operator=(const TerminateHandlers&) = delete;

  private:
    static constexpr std::array<int, 2> kSignals{SIGINT, SIGTERM};
    std::array<struct sigaction, 2> saved_{};
    std::array<bool, 2> replaced_{};
};
