/*
 * Defines the block's destructor where AsmLine is complete, as deleting the owned lines requires.
 */
#include "asm/engine/AsmBlock.h"

#include "asm/engine/AsmLine.h"

AsmBlock::~AsmBlock() = default;
