        include "util.inc"
        nop
        nop
        jmp #x
        nop
        wait t, #600
x       nop
t       long 0
