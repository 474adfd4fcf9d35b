; five instructions from $20: the file is 32 + 5 * 4 bytes
start   mov     3, 4
        mov     3, #0
        cmp     3, 4 wz wc
        if_c    nop
        jmp     #start
