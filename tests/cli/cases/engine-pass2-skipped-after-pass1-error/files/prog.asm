        mov     3, nowhere
mov 1, 2
