        mov 3
        mov , 4
        jmp
        mov 3, 4 wz, wc
        MOV 3, 4
        if_z
        mov     3, # wz
