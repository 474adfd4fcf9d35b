#include "asm/engine/AsmMacro.h"

#include "asm/engine/AsmLine.h"

// Instantiation (argument reading, local names, the substituting replay)
// belongs with the macro directives; until they are built a macro use
// expands to nothing.
bool AsmMacro::Expand(Assembler&, AsmLine&) {
    return false;
}
