#pragma once

// Shared by the fast-load tests: a load that must end in a given error.

#include <string>

#include <gtest/gtest.h>

#include "loader/FastLoadError.h"

// Runs the load and checks that it throws exactly this message and status.
template <typename Load>
void ExpectFastLoadError(Load load, const std::string& text, FastLoadError::Status status) {
    try {
        load();
        ADD_FAILURE() << "no error: " << text;
    } catch (const FastLoadError& error) {
        EXPECT_EQ(std::string(error.what()), text);
        EXPECT_EQ(error.status, status);
    }
}
