#pragma once

#include "loader/PropLoader.h"
#include "loader/app/ProgressView.h"

#include <memory>

// A connection and the progress display of its running upload: what the
// dialog keeps while it is open, and what a command-line upload keeps for its
// one upload. Its address is the user pointer of the progress callback.
struct LoaderSession {
    std::unique_ptr<PropLoader> loader;     // null while disconnected
    std::unique_ptr<ProgressView> progress; // null unless an upload runs

    // Closes the device and forgets the connection.
    void Drop() {
        progress.reset();
        if (loader) {
            loader->device.CloseDevice();
            loader.reset();
        }
    }
};
