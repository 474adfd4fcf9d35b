#pragma once

// The value record shared by tokens and symbols and copied between them whole.

#include <cstdint>
#include <cstring>
#include <string>

enum ValueType {
    VALUE_NONE = 0,
    VALUE_UNRESOLVED = 1,
    VALUE_INT = 2,
    VALUE_FLOAT = 3,
    VALUE_STRING = 4,
};

struct Value {
    // Longest text a value keeps; longer words and strings are cut to it.
    static constexpr size_t TEXT_LIMIT = 1023;

    int32_t type = VALUE_NONE;
    // One payload or the other, as `type` says: a token or symbol never
    // needs both, and every token is smaller for it.
    union {
        int64_t integer = 0;
        double real;
    };
    std::string text; // meaningful when type is VALUE_STRING

    Value() = default;
    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(Value&&) noexcept = default;
    // Values are copied into every token and at every symbol definition, and
    // most carry no text: an empty text is not copied over an empty one.
    Value& operator=(const Value& other) {
        type = other.type;
        std::memcpy(&integer, &other.integer, sizeof integer); // whichever payload it is
        if (!text.empty() || !other.text.empty())
            text = other.text;
        return *this;
    }

    static Value None() { return Value(); }
    static Value Unresolved();
    static Value Int(int64_t integer);
    static Value String(const char* text);

    // Replaces the text, keeping at most TEXT_LIMIT characters.
    void SetText(const char* newText);
    // text.c_str() when the value is a string, else nullptr.
    const char* StringOrNull() const { return type == VALUE_STRING ? text.c_str() : nullptr; }
};
