#pragma once

namespace daReda {

// Single-letter command-line option scanner.
//
// Next returns, one per call:
//   -1   end of options: no argument left, an argument not starting with '-',
//        a lone "-" or a '-' inside a cluster (left in place as the first
//        non-option), or an argument starting with "--" (consumed);
//   the option letter, with optarg set for a letter followed by ':' in
//        optstring ("-Ipath" or "-I path"), null otherwise;
//   ':'  the option's argument is missing;
//   '!'  unknown option letter;
//   '?'  the option -?, and every unknown letter when optstring begins with ':'.
// optopt holds the character just read. After the loop optind indexes the
// first argument that is not an option. Nothing is printed and argv is never
// reordered.
class Getopt {
public:
    explicit Getopt(const char* optstring);
    virtual ~Getopt() = default;

    int Next(int argc, char* const* argv);

    const char* optstring;
    const char* next; // scan position in the current argument; "" between arguments
    int argc = 0;
    char* const* argv = nullptr;
    int optind = 1;
    int optopt = 0;
    char* optarg = nullptr;

private:
    int EndOfOptions();
    int ReadOption();
};

} // namespace daReda
