 include "inc.asm"
