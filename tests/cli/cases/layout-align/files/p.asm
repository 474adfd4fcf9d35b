        byte    1, 2, 3
        align   long
a       long    a
        align   long
        byte    4
        align   2
b       byte    5
        long    b
