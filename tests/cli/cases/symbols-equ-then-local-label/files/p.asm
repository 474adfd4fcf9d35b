g       nop
k       equ     5
:loc    long    :loc
