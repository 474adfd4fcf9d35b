#pragma once

// Condition prefixes (the if_* words): 32 names for the 16 codes of an
// instruction's CON field. They are recognised in any case.

#include <cstdint>
#include <string>
#include <vector>

struct Precondition {
    Precondition(const char* name, uint32_t code);
    virtual ~Precondition() = default;

    std::string name; // lower case
    uint32_t bits;    // the 4-bit code shifted into the CON field (bits 21..18)

    // The condition named `name` in any case, or nullptr (also for null).
    static Precondition* Find(const char* name);
    // Every condition in registration order.
    static const std::vector<Precondition*>& All();
};

// One row of the condition table: name and 4-bit code.
struct PreconditionRow {
    const char* name;
    uint32_t code;
};
extern const PreconditionRow preconditionTable[];
extern const int preconditionCount;
