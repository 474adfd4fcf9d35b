        align   3
        align   byte
        align
        if 1
        align   5
        end
