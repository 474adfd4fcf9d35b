k       equ     1
k       set     2
k = 3
