start   jmp     #start
