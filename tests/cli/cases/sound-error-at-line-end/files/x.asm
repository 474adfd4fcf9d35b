 nop
 mov 3
 nop
 mov 3, (4
