        equ     5
        set     6
