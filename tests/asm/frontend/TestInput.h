#pragma once

// Helpers shared by the front-end tests: a stream over a string, and handlers
// that collect the tokenizer's reports instead of printing them.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asm/frontend/Tokenizer.h"
#include "core/Stream.h"

// Reads the bytes of a string, as a source file would deliver them.
class StringInput : public daReda::Stream {
public:
    explicit StringInput(std::string text) : text(std::move(text)) {}
    bool Open(int32_t) override { return true; }
    void Close() override {}
    bool Seek(int32_t, uint8_t) override { return false; }
    int32_t Read(void* buffer, int32_t length) override {
        const size_t count = std::min<size_t>(length, text.size() - position);
        memcpy(buffer, text.data() + position, count);
        position += count;
        return static_cast<int32_t>(count);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    bool EndOfStream() override { return position == text.size(); }
    int32_t Size() override { return static_cast<int32_t>(text.size()); }
    int32_t Tell() override { return static_cast<int32_t>(position); }

private:
    std::string text;
    size_t position = 0;
};

// Every report as "file(line,column) error|warning: text".
inline std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}

inline void Collect(const char* kind, const char* file, int line, int column, const char* format,
                    va_list args) {
    char text[2048];
    vsnprintf(text, sizeof text, format, args);
    char report[2200];
    snprintf(report, sizeof report, "%s(%d,%d) %s: %s", file ? file : "-", line, column, kind,
             text);
    Reports().push_back(report);
}

inline void CollectError(const char* file, int line, int column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Collect("error", file, line, column, format, args);
    va_end(args);
}

inline void CollectWarning(const char* file, int line, int column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Collect("warning", file, line, column, format, args);
    va_end(args);
}

// Attaches `input` to `tokenizer` under the name t.asm, reports collected.
inline void Attach(Tokenizer& tokenizer, StringInput& input) {
    Reports().clear();
    tokenizer.errorHandler = CollectError;
    tokenizer.warningHandler = CollectWarning;
    tokenizer.SetInput(&input, "t.asm");
}
