        nop
        res 8181
        byte 1
