 nop
 nop
 org 1
 long 5
