first   nop
:loop   jmp     #:loop
second  nop
:loop   jmp     #:loop
        jmp     #first
