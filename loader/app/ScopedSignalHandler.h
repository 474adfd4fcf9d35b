#pragma once

#include <csignal>

// Installs handler for a signal for the lifetime of this object, then puts
// the one before back.
class ScopedSignalHandler {
public:
    ScopedSignalHandler(int signal, void (*handler)(int)) : signal(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &previous);
    }
    ~ScopedSignalHandler() { sigaction(signal, &previous, nullptr); }
    ScopedSignalHandler(const ScopedSignalHandler&) = delete;
    ScopedSignalHandler& operator=(const ScopedSignalHandler&) = delete;

private:
    int signal;
    struct sigaction previous {};
};
