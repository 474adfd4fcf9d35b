        nop
        include "open.inc"
        bogus
        if 1
twice   macro
        nop
