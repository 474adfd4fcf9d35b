/*
 * Feeds command lines to Getopt and compares the return value and the public fields after each
 * call of Next. One object serves a whole command line, because it remembers its place between
 * calls, for instance inside a cluster such as -Pe. Most of the behaviour is pinned by a table;
 * separate tests cover where optarg points, option bytes above 127, and vectors that are null or
 * shorter than argc says.
 */
#include "core/Getopt.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using daReda::Getopt;

namespace {

// One scan of a command line: every result with its optopt, optarg and optind.
struct Step {
    // The option letter, END, or an error code. A missing argument gives ':' with or without a
    // leading ':' in the option string; an unknown letter gives '!' without that colon and '?'
    // with it.
    int result;
    // Zero in an END step means that optopt and optarg are not checked.
    int optopt;
    const char* optarg; // null: no argument
    // Index into argv, where 0 is the program name. It stays on an element until its last letter
    // is used: "-Pe" gives 1 after 'P' and 2 after 'e'.
    int optind;
};

struct Case {
    const char* optstring;
    std::vector<std::string> args; // without the program name
    std::vector<Step> steps;       // the last one is the -1
};

const int END = -1;

// The ways to end differ in what they consume. "--" and "--anything" are skipped, so optind is 2,
// while a lone "-" stays at 1 with optopt '-'. A '-' inside a cluster, as in "-P-e", ends the scan
// in the same way. An option that needs an argument takes the next element even if it looks like
// an option: "-o -P" yields "-P".
const Case CASES[] = {
    {"PBeo:",
     {"-P", "-e", "file"},
     {{'P', 'P', nullptr, 2}, {'e', 'e', nullptr, 3}, {END, 0, 0, 3}}},
    {"PBeo:", {"-Pe", "file"}, {{'P', 'P', nullptr, 1}, {'e', 'e', nullptr, 2}, {END, 0, 0, 2}}},
    {"PBeo:", {"-ofoo", "file"}, {{'o', 'o', "foo", 2}, {END, 0, 0, 2}}},
    {"PBeo:", {"-o", "foo", "file"}, {{'o', 'o', "foo", 3}, {END, 0, 0, 3}}},
    {"PBeo:", {"-Pofoo"}, {{'P', 'P', nullptr, 1}, {'o', 'o', "foo", 2}, {END, 0, 0, 2}}},
    {"PBeo:", {"-o"}, {{':', 'o', nullptr, 2}, {END, 0, 0, 2}}},
    {":PBeo:", {"-o"}, {{':', 'o', nullptr, 2}, {END, 0, 0, 2}}},
    {"PBeo:", {"-x", "file"}, {{'!', 'x', nullptr, 2}, {END, 0, 0, 2}}},
    {"PBeo:", {"-xP"}, {{'!', 'x', nullptr, 1}, {'P', 'P', nullptr, 2}, {END, 0, 0, 2}}},
    {":PBeo:", {"-x"}, {{'?', 'x', nullptr, 2}, {END, 0, 0, 2}}},
    {"PBeo:", {"-?"}, {{'?', '?', nullptr, 2}, {END, 0, 0, 2}}},
    {"PBeo:", {"-:"}, {{'!', ':', nullptr, 2}, {END, 0, 0, 2}}},
    {"PBeo:", {"--anything", "file"}, {{END, 0, 0, 2}}},
    {"PBeo:", {"--", "-P"}, {{END, 0, 0, 2}}},
    {"PBeo:", {"-", "file"}, {{END, '-', nullptr, 1}}},
    {"PBeo:", {"-P-e"}, {{'P', 'P', nullptr, 1}, {END, '-', nullptr, 1}}},
    {"PBeo:", {"file", "-P"}, {{END, 0, 0, 1}}},
    {"PBeo:", {}, {{END, 0, 0, 1}}},
    {"PBeo:", {"-o", "-P"}, {{'o', 'o', "-P", 3}, {END, 0, 0, 3}}},
    {"", {"-P"}, {{'!', 'P', nullptr, 2}, {END, 0, 0, 2}}},
};

std::string Describe(const Case& c) {
    std::string text = "\"" + std::string(c.optstring) + "\":";
    for (const std::string& arg : c.args)
        text += " " + arg;
    return text;
}

} // namespace

TEST(Getopt, ResultsAndEndOfOptions) {
    for (const Case& c : CASES) {
        // The strings are complete before pointers to them are taken, since a growing vector could
        // move them and leave argv dangling.
        std::vector<std::string> storage{"prog"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(&s[0]);
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());

        Getopt options(c.optstring);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(Describe(c) + ", call " + std::to_string(i + 1));
            // A wrong result stops the test, because the later steps depend on the state this call
            // leaves.
            ASSERT_EQ(options.Next(argc, argv.data()), step.result);
            EXPECT_EQ(options.optind, step.optind);
            if (step.result == END && step.optopt == 0)
                continue; // optopt and optarg are left from before
            EXPECT_EQ(options.optopt, step.optopt);
            if (step.optarg)
                EXPECT_STREQ(options.optarg, step.optarg);
            else
                EXPECT_EQ(options.optarg, nullptr);
        }
    }
}

TEST(Getopt, OptargPointsIntoTheVector) {
    char prog[] = "prog", attached[] = "-Ipath", flag[] = "-I", separate[] = "dir";
    char* argv[] = {prog, attached, flag, separate, nullptr};
    Getopt options("I:");
    ASSERT_EQ(options.Next(4, argv), 'I');
    // Compares addresses, not text: optarg points into the caller's own memory, here two
    // characters past the start of "-Ipath".
    EXPECT_EQ(options.optarg, attached + 2);
    ASSERT_EQ(options.Next(4, argv), 'I');
    EXPECT_EQ(options.optarg, separate);
    EXPECT_EQ(options.Next(4, argv), END);
    EXPECT_EQ(options.optind, 4);
}

TEST(Getopt, HighByteOptionIsNeverMistakenForTheEnd) {
    char prog[] = "prog", option[] = "-\xff";
    char* argv[] = {prog, option, nullptr};
    Getopt options("\xff");
    // Where char is signed, the byte 0xff converts to -1, which equals END. Returning it as the
    // unsigned value 255 keeps a caller's loop running.
    EXPECT_EQ(options.Next(2, argv), 0xff);
    EXPECT_EQ(options.optopt, -1); // optopt is the sign-extended byte
}

TEST(Getopt, BadVectorsEndTheOptions) {
    Getopt options("P");
    EXPECT_EQ(options.Next(3, nullptr), END);
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    // The null at argv[1] ends the scan before the elements that argc promises are touched.
    EXPECT_EQ(options.Next(5, argv), END); // argc larger than the vector
}
