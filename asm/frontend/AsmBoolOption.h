#pragma once

// Boolean command-line options of cogforge. Each option is a static object that
// takes the next free bit when it is initialised (1, 2, 4, ...) and appends
// itself to one registry, so the bits are known only at start-up: every reader
// asks the option object for its bit. The options live below the engine because
// the engine reads some of them (case rule, dumps) and layers depend downwards.

#include <cstdint>
#include <vector>

class AsmBoolOption {
public:
    AsmBoolOption(char letter, const char* description);
    virtual ~AsmBoolOption() = default;

    AsmBoolOption(const AsmBoolOption&) = delete;
    AsmBoolOption& operator=(const AsmBoolOption&) = delete;

    bool IsSetIn(uint32_t options) const { return (options & bit) != 0; }

    // All options in declaration order.
    static const std::vector<AsmBoolOption*>& Registry();
    // The first registered option with this letter, or null.
    static AsmBoolOption* Find(char letter);

    uint32_t bit;
    char letter;
    const char* description; // shown in the usage text

private:
    static std::vector<AsmBoolOption*>& MutableRegistry();
};

// Declared in one file, in this order, which is the registry and usage order.
extern AsmBoolOption optionCaseInsensitive;  // N: global labels ignore case
extern AsmBoolOption optionQuiet;            // q
extern AsmBoolOption optionVerbose;          // v
extern AsmBoolOption optionDumpLines;        // Z: tokenized-line dump after pass 2
extern AsmBoolOption optionDumpSymbols;      // X: symbol dump after pass 2
extern AsmBoolOption optionNoSystemInclude;  // S
extern AsmBoolOption optionListing;          // l: listing file beside the image
extern AsmBoolOption optionGccMessages;      // G: path:line:column: messages
extern AsmBoolOption optionNoWarnings;       // w: warnings neither shown nor counted
extern AsmBoolOption optionWarningsAsErrors; // W: warnings reported and counted as errors
