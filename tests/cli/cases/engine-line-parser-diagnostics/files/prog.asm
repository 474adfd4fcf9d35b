:early  nop
: 5
mov 1, 2
        MOV 1, 2
?bad    nop
        if_z
        nop
