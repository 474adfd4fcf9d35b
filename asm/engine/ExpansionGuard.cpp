/*
 * Counts the live guards in one shared state: the constructor takes a level or refuses it, and the
 * destructor gives back just what was taken.
 */
#include "asm/engine/ExpansionGuard.h"

namespace {
// The assembler is single-threaded; the counts return to 0 after every
// outermost expansion.
struct ExpansionState {
    int nesting = 0;
    int macroNesting = 0;
    bool aborted = false;
};
ExpansionState state;
} // namespace

ExpansionGuard::ExpansionGuard(Kind guardKind) : kind(guardKind) {
    if (state.aborted)
        return;
    if (state.nesting >= MAX_NESTING ||
        (kind == MACRO && state.macroNesting >= MAX_MACRO_NESTING)) {
        limitHit = true;
        state.aborted = state.nesting > 0;
        return;
    }
    entered = true;
    ++state.nesting;
    if (kind == MACRO)
        ++state.macroNesting;
}

ExpansionGuard::~ExpansionGuard() {
    if (!entered)
        return;
    --state.nesting;
    if (kind == MACRO)
        --state.macroNesting;
    // Refused guards have returned above, so the flag stays set until the outermost entered guard
    // ends; after that new expansions can enter.
    if (state.nesting == 0)
        state.aborted = false;
}

bool ExpansionGuard::Aborted() {
    return state.aborted;
}
