#pragma once

// Effect suffixes of an instruction (wz, wc, wr and their negations), each
// setting or clearing one bit of the instruction word. Recognised in any case.

#include <cstdint>
#include <string>
#include <vector>

struct Effect {
    Effect(const char* name, uint32_t mask, bool setsBit);
    virtual ~Effect() = default;

    std::string name; // lower case
    uint32_t mask;    // the Z, C or R bit
    bool setsBit;     // true sets the bit, false clears it

    // The first effect whose name equals `name` ignoring case, or nullptr.
    static Effect* Find(const char* name);
    // Every effect in table order.
    static const std::vector<Effect*>& All();
};

struct EffectRow {
    const char* name;
    uint32_t mask;
    bool setsBit;
};
extern const EffectRow effectTable[];
extern const int effectCount;
