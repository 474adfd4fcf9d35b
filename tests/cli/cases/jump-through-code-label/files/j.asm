start   jmp     start
        jmp     #start
        jmp     ptr
        djnz    n, loop
        tjz     n, :inner
        tjnz    n, #:inner
        jmpret  r, start
        jmp     value
        mov     n, start
        ret
:inner  nop
loop
        add     n, #1
ptr     long    start
n       long    0
r       long    0
value   equ     5
