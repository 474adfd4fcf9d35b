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

void PrintDiagnostic(DiagnosticFormat format, DiagnosticSeverity severity, const char* fileName,
                     int line, int column, const std::string& text) {
    if (severity == SEVERITY_NONE)
        return;
    if (format == FORMAT_CLASSIC) {
        if (severity == SEVERITY_ERROR)
            PrintError(fileName, line, column, "%s", text.c_str());
        else if (severity == SEVERITY_WARNING)
            PrintWarning(fileName, line, column, "%s", text.c_str());
        else
            std::fprintf(stderr, "%s(%d,%d) note: %s\n",
                         fileName ? DisplayName(fileName).c_str() : "<no filename>", line, column,
                         text.c_str());
        std::fflush(stderr);
        return;
    }
    const char* kind = severity == SEVERITY_ERROR     ? "error"
                       : severity == SEVERITY_WARNING ? "warning"
                                                      : "note";
    std::string place = fileName ? fileName : "cogforge";
    if (fileName && line > 0) {
        place += ":" + std::to_string(line);
        if (column > 0)
            place += ":" + std::to_string(column);
    }
    std::fprintf(stderr, "%s: %s: %s\n", place.c_str(), kind, text.c_str());
    std::fflush(stderr);
}
