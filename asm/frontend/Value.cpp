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
    value.type = VALUE_STRING;
    value.SetText(text);
    return value;
}

void Value::SetText(const char* newText) {
    if (!newText) {
        text.clear();
        return;
    }
    text.assign(newText, strnlen(newText, TEXT_LIMIT));
}
