#pragma once

namespace daReda {

// Base of a program: the program's one application object (an object with
// static storage duration) registers itself when it is constructed, and the
// process entry hands the command line to its Run.
class Application {
public:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    // The whole program; the result is the process exit status.
    virtual int Run(int argc, char** argv) = 0;

    // The most recently constructed application, null before any (and after
    // it is destroyed).
    static Application* Instance();
};

} // namespace daReda
