loop    nop
loop    nop
x       long 1
x
