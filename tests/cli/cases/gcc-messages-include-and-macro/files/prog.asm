        include "defs.inc"
jumpto  macro target
        jmp     target
        end
loop    jumpto  loop
        jmp     loop
