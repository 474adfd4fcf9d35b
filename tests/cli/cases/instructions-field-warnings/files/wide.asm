        mov 3, #$200
        mov 3, #-1
        mov $200, 3
main    call #main
