 byte 1
 long 2
 word 3
 nop
