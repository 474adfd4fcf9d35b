#pragma once

// The two printers every error and warning of the assembler ends in. Each
// formats its text (at most 1023 characters) and writes one line to standard
// error. They do not count: counting belongs to the reporting operations of
// the tokenizer and of the assembler.

#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define COGFORGE_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define COGFORGE_PRINTF(fmt, first)
#endif

// Signature shared by the printers and the tokenizer's handlers: file name (or
// null), line, column, printf format, arguments.
using DiagnosticPrinter = void (*)(const char* fileName, int line, int column, const char* format,
                                   ...);

// "<file>(<line>,<column>) error: <text>", or "error: <text>" without a file.
void PrintError(const char* fileName, int line, int column, const char* format, ...)
    COGFORGE_PRINTF(4, 5);
void PrintErrorV(const char* fileName, int line, int column, const char* format, va_list args);

// "<file>(<line>,<column>) warning: <text>"; without a file, "<no filename>".
void PrintWarning(const char* fileName, int line, int column, const char* format, ...)
    COGFORGE_PRINTF(4, 5);
void PrintWarningV(const char* fileName, int line, int column, const char* format, va_list args);

// The part of a file name after its last '/' or '\', or the whole name.
std::string DisplayName(const char* fileName);
