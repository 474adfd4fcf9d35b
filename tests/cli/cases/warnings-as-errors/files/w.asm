loop    add     count, #1
        jmp     loop
count   long    0
