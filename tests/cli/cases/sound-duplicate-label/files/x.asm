loop nop
 jmp #loop
loop nop
first nop
:x nop
:x nop
