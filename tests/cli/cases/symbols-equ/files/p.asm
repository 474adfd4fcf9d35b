x       equ     5
y       equ     x * 2
a       equ     b + 1
b       equ     2
        long    x, y, a, b
