/*
 * Builds one Effect per table row and finds it by name in any case. The registry is created by the
 * first call that needs it, at the latest when this file's startup object is initialised. Find
 * asks the name filter first and then scans in table order.
 */
#include "asm/frontend/Effect.h"

#include "asm/frontend/NameFilter.h"
#include "isa/InstructionWord.h"

#include <memory>

#include "core/Strings.h"

using InstructionWord::C_BIT;
using InstructionWord::R_BIT;
using InstructionWord::Z_BIT;

const EffectRow effectTable[] = {
    {"wr", R_BIT, true},  {"nr", R_BIT, false}, {"wc", C_BIT, true},
    {"nc", C_BIT, false}, {"wz", Z_BIT, true},  {"nz", Z_BIT, false},
};
const int effectCount = sizeof effectTable / sizeof effectTable[0];

namespace {

struct Registry {
    std::vector<std::unique_ptr<Effect>> owned;
    std::vector<Effect*> all;

    Registry() {
        for (int i = 0; i < effectCount; ++i) {
            const EffectRow& row = effectTable[i];
            owned.push_back(std::make_unique<Effect>(row.name, row.mask, row.setsBit));
            // The plain pointer stays valid while owned grows, because the Effect itself lives on
            // the heap.
            all.push_back(owned.back().get());
            names.Note(all.back()->name);
        }
    }
    // Ready inside the constructor although declared below it: members are initialised before the
    // body runs.
    NameFilter names{true};
};

Registry& Effects() {
    static Registry registry;
    return registry;
}

const struct RegisterAtStartup {
    RegisterAtStartup() { Effects(); }
} registerAtStartup;

} // namespace

Effect::Effect(const char* name, uint32_t mask, bool setsBit)
    : name(daReda::LowerCase(name)), mask(mask), setsBit(setsBit) {}

Effect* Effect::Find(const char* name) {
    if (!name)
        return nullptr;
    const Registry& registry = Effects();
    // All names in the table have two characters, so a longer or shorter word ends here.
    if (!registry.names.Admits(name))
        return nullptr;
    for (Effect* effect : registry.all) {
        if (daReda::EqualsIgnoringCase(effect->name, name))
            return effect;
    }
    return nullptr;
}

const std::vector<Effect*>& Effect::All() {
    return Effects().all;
}
