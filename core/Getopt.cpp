#include "core/Getopt.h"

#include <cstring>

namespace daReda {

namespace {

const char EMPTY[] = "";

// An option letter as returned: never negative, so never mistaken for -1.
int Letter(char c) {
    return static_cast<unsigned char>(c);
}

} // namespace

Getopt::Getopt(const char* optstring) : optstring(optstring ? optstring : EMPTY), next(EMPTY) {}

int Getopt::EndOfOptions() {
    next = EMPTY;
    return -1;
}

int Getopt::Next(int count, char* const* vector) {
    argc = count;
    argv = vector;
    if (*next == '\0') {
        // Between arguments: the next one must be an option.
        if (!argv || optind < 0 || optind >= argc || !argv[optind] || argv[optind][0] != '-')
            return EndOfOptions();
        next = argv[optind];
        if (next[1] != '\0') {
            ++next;
            if (*next == '-') {
                ++optind; // "--" and whatever follows it ends the options and is consumed
                return EndOfOptions();
            }
        }
    }
    return ReadOption();
}

int Getopt::ReadOption() {
    char c = *next++;
    optopt = static_cast<signed char>(c);
    optarg = nullptr;
    const char* known = c != ':' ? std::strchr(optstring, c) : nullptr;
    if (!known) {
        if (c == '-')
            return -1; // left in place as the first non-option argument
        if (*next == '\0')
            ++optind;
        return optstring[0] == ':' || c == '?' ? '?' : '!';
    }
    if (known[1] != ':') {
        if (*next == '\0')
            ++optind;
        return Letter(c);
    }
    if (*next != '\0') {
        // The rest of the argument is the option's argument, as in -Ipath.
        optarg = const_cast<char*>(next); // points into argv[optind]
        ++optind;
        next = EMPTY;
        return Letter(c);
    }
    ++optind;
    if (optind >= argc || !argv[optind]) {
        next = EMPTY;
        return ':';
    }
    optarg = argv[optind++];
    next = EMPTY;
    return Letter(c);
}

} // namespace daReda
