#pragma once

// The assembler's numbered messages. Error code c uses entry c; warning code w
// uses entry 25 + w, so a warning and an error may show the same "A%04X" prefix.
// Entries nobody reports keep their places so that the other codes stay fixed.

#include <cstdarg>
#include <string>

enum MessageKind { MESSAGE_ERROR, MESSAGE_WARNING };

struct MessageTableEntry {
    int code;
    MessageKind kind;
    const char* format; // printf format of the message text
};

constexpr int ERROR_CODE_COUNT = 25;
constexpr int WARNING_CODE_COUNT = 3;
constexpr int MESSAGE_TABLE_SIZE = ERROR_CODE_COUNT + WARNING_CODE_COUNT;

// Longest message text kept; longer text is cut.
constexpr size_t MESSAGE_TEXT_LIMIT = 1023;

extern const MessageTableEntry messageTable[MESSAGE_TABLE_SIZE];

// Format of error `code` or warning `code`; a code outside the table yields a
// fixed "Unknown message" text rather than reading past the table.
const char* ErrorFormat(int code);
const char* WarningFormat(int code);

// printf into a string of at most MESSAGE_TEXT_LIMIT characters.
std::string FormatMessageTextV(const char* format, va_list args);
std::string FormatMessageText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The text a coded report passes on: "A%04X: " with the code, then the table
// entry formatted with the arguments; each step keeps at most 1023 characters.
std::string CodedErrorTextV(int code, va_list args);
std::string CodedWarningTextV(int code, va_list args);
std::string CodedErrorText(int code, ...);
std::string CodedWarningText(int code, ...);
