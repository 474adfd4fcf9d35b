/*
 * Defines the boolean options and the registry that numbers them. Each constructor takes the bit
 * after the last entry's and appends the object; look-up by letter scans the same vector.
 */
#include "asm/frontend/AsmBoolOption.h"

// Built on first use, so an option initialised from any file finds it ready.
std::vector<AsmBoolOption*>& AsmBoolOption::MutableRegistry() {
    static std::vector<AsmBoolOption*> registry;
    return registry;
}

const std::vector<AsmBoolOption*>& AsmBoolOption::Registry() {
    return MutableRegistry();
}

AsmBoolOption::AsmBoolOption(char letter, const char* description)
    : bit(0), letter(letter), description(description) {
    std::vector<AsmBoolOption*>& registry = MutableRegistry();
    // The last entry holds the highest bit so far, so the tenth option, W, gets 0x200. A 32-bit
    // mask has room for 32 options.
    bit = registry.empty() ? 1u : registry.back()->bit << 1;
    registry.push_back(this);
}

AsmBoolOption* AsmBoolOption::Find(char letter) {
    for (AsmBoolOption* option : Registry()) {
        // Letters are compared exactly: 'w' and 'W' are two different options.
        if (option->letter == letter)
            return option;
    }
    return nullptr;
}

// Objects in one file are initialised from top to bottom, so moving a line changes the bits.
AsmBoolOption optionCaseInsensitive('N', "Case insensitive labels");
AsmBoolOption optionQuiet('q', "Quiet mode");
AsmBoolOption optionVerbose('v', "Verbose mode");
AsmBoolOption optionDumpLines('Z', "Dump Lines");
AsmBoolOption optionDumpSymbols('X', "Dump Symbols");
AsmBoolOption optionNoSystemInclude('S', "Do not add system include path");
AsmBoolOption optionListing('l', "Write a listing beside the image (.lst in place of .binary)");
AsmBoolOption optionGccMessages('G', "Messages as path:line:column: error: text");
AsmBoolOption optionNoWarnings('w', "Do not show warnings");
AsmBoolOption optionWarningsAsErrors('W', "Treat warnings as errors");
