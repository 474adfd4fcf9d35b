        nop
        res 8180
        long 1
