start   nop
start   equ     7
        long    start
v       =       1
v       equ     2
        long    v
