a long 0
 cmp a, #4 wcz
 cmp a, #4 wx
 mov 3, 4 5
 long 1 2
 byte 1 2
 word 1 2
