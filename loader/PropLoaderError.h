#pragma once

#include <stdexcept>
#include <string>

// Every failure of the boot protocol and of reading an image; what() is the
// text shown to the user.
class PropLoaderError : public std::runtime_error {
public:
    explicit PropLoaderError(const std::string& text) : std::runtime_error(text) {}
};
