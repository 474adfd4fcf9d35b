; Pass 2 emits each line with __ADDR and $ at the line's own address.
        long    __ADDR, __COGADDR, $, __COGFORGE
        long    _CLKFREQ, _XINFREQ
; With blanks around '=' the line sets a variable; y is a label alone.
x = 5
y
        long    x, @y, __ADDR
