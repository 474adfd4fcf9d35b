inner   macro   r
        add     r, #1
        end
outer   macro   r
        inner   r
        include "pins.inc"
        sub     r, #2
        end
start   outer   x
x       long    0
