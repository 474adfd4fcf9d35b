 ret foo
 nop 5
 org 0 1
