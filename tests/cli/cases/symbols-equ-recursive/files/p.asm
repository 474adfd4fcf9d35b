x       equ     y
y       equ     x
        long    x
