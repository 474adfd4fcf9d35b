        include "p.asm"
