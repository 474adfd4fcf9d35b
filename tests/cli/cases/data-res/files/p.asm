        long    $11111111
        res     4
        res     word 3
        res     byte 3
        res
        byte    $22
        long    $33333333
