/*
 * Supplies the condition for a `nop` written without one.
 */
#include "asm/engine/NopInstruction.h"

// Returns a string literal: never free it.
const char* NopInstruction::DefaultPrecondition() const {
    return "if_never";
}
