        mov 3, #4 mov
        byte "a" nop
        byte "a" long
