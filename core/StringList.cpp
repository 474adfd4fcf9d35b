#include "core/StringList.h"

#include <cstdlib>

#include "core/Strings.h"

namespace daReda {

namespace {

const char* CopyOf(const char* s) {
    return DuplicateString(s ? s : "");
}

} // namespace

StringList::StringList(const StringList& other) : Array<const char*>() {
    for (const char* s : other)
        Add(s);
}

StringList& StringList::operator=(const StringList& other) {
    if (this != &other) {
        Clear();
        for (const char* s : other)
            Add(s);
    }
    return *this;
}

StringList::~StringList() {
    Clear();
}

int StringList::Add(const char* s) {
    return Array<const char*>::Add(CopyOf(s));
}

bool StringList::Insert(int index, const char* s) {
    if (index < 0 || index > Count())
        return false;
    return Array<const char*>::Insert(index, CopyOf(s));
}

bool StringList::RemoveAt(int index) {
    if (!Contains(index))
        return false;
    std::free(const_cast<char*>(items[index]));
    return Array<const char*>::RemoveAt(index);
}

void StringList::Clear() {
    for (const char*& s : items) {
        std::free(const_cast<char*>(s));
        s = nullptr;
    }
    Array<const char*>::Clear();
}

const char* StringList::String(int index) const {
    const char* const* slot = At(index);
    return slot ? *slot : nullptr;
}

} // namespace daReda
