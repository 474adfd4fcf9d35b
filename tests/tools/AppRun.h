#pragma once

// What a program object run in process printed and returned, for the tests
// of the tools' command lines.

#include <cstdio>
#include <string>

// Everything written to `file`, which is closed.
inline std::string ReadAll(FILE* file) {
    std::string text;
    std::rewind(file);
    int ch;
    while ((ch = std::fgetc(file)) != EOF)
        text += static_cast<char>(ch);
    std::fclose(file);
    return text;
}

struct RunResult {
    int status;
    std::string out;
    std::string err;
};
