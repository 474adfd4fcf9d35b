first   nop
        if 1
inner   nop
:loop   djnz    inner, #:loop
        end
twice   macro
:again  jmp     #:again
        end
a       nop
        twice
b       nop
        twice
