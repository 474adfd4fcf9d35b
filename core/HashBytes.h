#pragma once

#include <cstddef>
#include <cstdint>

namespace daReda {

// Bob Jenkins' 1996 lookup2 hash() of length bytes, with initial value 0.
// Keys are hashed without their terminating zero.
uint32_t HashBytes(const void* data, size_t length);

} // namespace daReda
