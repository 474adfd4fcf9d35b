        align   3
        align   byte
        align
