; Pass 2 emits each line with __ADDR and $ at the line's own address.
        long    __ADDR, __COGADDR, $, __COGFORGE
        long    _CLKFREQ, _XINFREQ
; With blanks around '=' the line sets a variable; without them the '='
; separates the label from a statement that is skipped, and y stays a label.
x = 5
y=6
        long    x, @y, __ADDR
