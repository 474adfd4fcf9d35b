#include "asm/frontend/DiagnosticPrinters.h"

#include "asm/frontend/MessageTable.h"

#include <cstdio>

std::string DisplayName(const char* fileName) {
    if (!fileName)
        return std::string();
    const char* start = fileName;
    for (const char* p = fileName; *p; ++p) {
        if (*p == '/' || *p == '\\')
            start = p + 1;
    }
    return std::string(start);
}

void PrintErrorV(const char* fileName, int line, int column, const char* format, va_list args) {
    std::string text = FormatMessageTextV(format, args);
    if (fileName)
        std::fprintf(stderr, "%s(%d,%d) error: %s\n", DisplayName(fileName).c_str(), line, column,
                     text.c_str());
    else
        std::fprintf(stderr, "error: %s\n", text.c_str());
    std::fflush(stderr);
}

void PrintWarningV(const char* fileName, int line, int column, const char* format, va_list args) {
    std::string text = FormatMessageTextV(format, args);
    std::string name = fileName ? DisplayName(fileName) : std::string("<no filename>");
    std::fprintf(stderr, "%s(%d,%d) warning: %s\n", name.c_str(), line, column, text.c_str());
    std::fflush(stderr);
}

void PrintError(const char* fileName, int line, int column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintErrorV(fileName, line, column, format, args);
    va_end(args);
}

void PrintWarning(const char* fileName, int line, int column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintWarningV(fileName, line, column, format, args);
    va_end(args);
}
