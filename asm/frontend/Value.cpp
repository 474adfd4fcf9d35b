/*
 * Makes values of each kind; a string value holds only a pointer to pooled text.
 */
#include "asm/frontend/Value.h"

#include <cstring>

Value Value::Unresolved() {
    Value value;
    value.type = VALUE_UNRESOLVED;
    return value;
}

Value Value::Int(int64_t integer) {
    Value value;
    value.type = VALUE_INT;
    value.integer = integer;
    return value;
}

Value Value::String(const char* text) {
    Value value;
    value.SetText(text);
    return value;
}

void Value::SetText(const char* newText) {
    // strnlen stops at the limit, so a longer text is not scanned to its end; null counts as
    // length 0.
    SetText(newText, newText ? strnlen(newText, TEXT_LIMIT) : 0);
}

void Value::SetText(const char* newText, size_t length) {
    type = VALUE_STRING;
    chars.chars = TextPool::Intern(newText, length < TEXT_LIMIT ? length : TEXT_LIMIT);
}
