#include "core/Application.h"

namespace daReda {

namespace {

// Zero-initialised before any static constructor runs, so the application
// object may be constructed in any translation unit.
Application* instance = nullptr;

} // namespace

Application::Application() {
    instance = this;
}

Application::~Application() {
    if (instance == this)
        instance = nullptr;
}

Application* Application::Instance() {
    return instance;
}

} // namespace daReda
