#pragma once

// The value record shared by tokens and symbols and copied between them whole.

#include <cstddef>
#include <cstdint>
#include <string>

#include "asm/frontend/TextPool.h"

enum ValueType {
    VALUE_NONE = 0,
    VALUE_UNRESOLVED = 1,
    VALUE_INT = 2,
    VALUE_FLOAT = 3,
    VALUE_STRING = 4,
};

// A text of the pool (or none): a pointer, read like a string.
struct Text {
    const char* chars;

    const char* c_str() const { return chars ? chars : ""; }
    size_t size() const { return chars ? TextPool::LengthOf(chars) : 0; }
    bool empty() const { return size() == 0; }
    std::string str() const { return std::string(c_str(), size()); }
};

struct Value {
    // Longest text a value keeps; longer words and strings are cut to it.
    static constexpr size_t TEXT_LIMIT = 1023;

    // One payload, as `type` says: an integer, a real or (VALUE_STRING) an
    // interned text. Values are plain bytes, copied without allocating.
    union {
        int64_t integer = 0;
        double real;
        Text chars;
    };
    int32_t type = VALUE_NONE;

    static Value None() { return Value(); }
    static Value Unresolved();
    static Value Int(int64_t integer);
    static Value String(const char* text);

    // Makes the value a string of the given text, keeping at most TEXT_LIMIT
    // bytes of it.
    void SetText(const char* newText);
    void SetText(const char* newText, size_t length);
    // The text of a string value; none (reads as "") for any other type.
    Text text() const { return type == VALUE_STRING ? chars : Text{nullptr}; }
    // The text when the value is a string, else nullptr.
    const char* StringOrNull() const { return type == VALUE_STRING ? chars.c_str() : nullptr; }
};
