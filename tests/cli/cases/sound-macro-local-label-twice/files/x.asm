m macro
:x jmp #:x
 end
e nop
 m
 m
