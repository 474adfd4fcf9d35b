/*
 * Builds one Precondition per table row and finds it by name in any case. The registry keeps the
 * objects in a list in table order and in a hash table by name, both filled once in its
 * constructor. Find rejects most foreign words with the name filter before it turns to the hash
 * table.
 */
#include "asm/frontend/Precondition.h"

#include "asm/frontend/NameFilter.h"
#include "isa/InstructionWord.h"

#include <memory>

#include "core/HashTable.h"
#include "core/Strings.h"

// clang-format off
const PreconditionRow preconditionTable[] = {
    {"if_never",     0x0},
    {"if_a",         0x1}, {"if_nc_and_nz", 0x1}, {"if_nz_and_nc", 0x1},
    {"if_nc_and_z",  0x2}, {"if_z_and_nc",  0x2},
    {"if_ae",        0x3}, {"if_nc",        0x3},
    {"if_c_and_nz",  0x4}, {"if_nz_and_c",  0x4},
    {"if_ne",        0x5}, {"if_nz",        0x5},
    {"if_c_ne_z",    0x6}, {"if_z_ne_c",    0x6},
    {"if_nc_or_nz",  0x7}, {"if_nz_or_nc",  0x7},
    {"if_c_and_z",   0x8}, {"if_z_and_c",   0x8},
    {"if_c_eq_z",    0x9}, {"if_z_eq_c",    0x9},
    {"if_e",         0xA}, {"if_z",         0xA},
    {"if_nc_or_z",   0xB}, {"if_z_or_nc",   0xB},
    {"if_b",         0xC}, {"if_c",         0xC},
    {"if_c_or_nz",   0xD}, {"if_nz_or_c",   0xD},
    {"if_be",        0xE}, {"if_c_or_z",    0xE}, {"if_z_or_c",    0xE},
    {"if_always",    0xF},
};
// clang-format on
const int preconditionCount = sizeof preconditionTable / sizeof preconditionTable[0];

namespace {

struct Registry {
    std::vector<std::unique_ptr<Precondition>> owned;
    std::vector<Precondition*> all;                        // registration order
    daReda::HashTable<Precondition*> byName{false, false}; // keys folded to lower case

    Registry() {
        for (int i = 0; i < preconditionCount; ++i) {
            owned.push_back(std::make_unique<Precondition>(preconditionTable[i].name,
                                                           preconditionTable[i].code));
            // The heap object keeps its address when owned grows, so the list and the hash table
            // can hold plain pointers to it.
            all.push_back(owned.back().get());
            // Names sharing a code still get separate objects: if_ae and if_nc are two entries
            // with equal bits.
            byName.Insert(all.back()->name, all.back());
            names.Note(all.back()->name);
        }
    }
    // Initialised before the constructor body runs, despite its place below it, so Note can be
    // called there.
    NameFilter names{true};
};

// Built on first use, so a look-up from another static constructor finds it.
Registry& Conditions() {
    static Registry registry;
    return registry;
}

// Registers the conditions before main.
const struct RegisterAtStartup {
    RegisterAtStartup() { Conditions(); }
} registerAtStartup;

} // namespace

// The code is stored already shifted to its place in the instruction word. For if_never the result
// is 0, so zero bits are a real condition and not a sign that none was given.
Precondition::Precondition(const char* name, uint32_t code)
    : name(daReda::LowerCase(name)), bits(code << InstructionWord::CON_SHIFT) {}

Precondition* Precondition::Find(const char* name) {
    if (!name)
        return nullptr;
    const Registry& registry = Conditions();
    // The names all start with "if_" and have 4 to 12 characters, so "mov" fails on its first
    // letter without being hashed.
    if (!registry.names.Admits(name))
        return nullptr;
    return registry.byName.Find(name);
}

const std::vector<Precondition*>& Precondition::All() {
    return Conditions().all;
}
