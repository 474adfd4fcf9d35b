        byte "abc
        mov 3, #4
        long 1
