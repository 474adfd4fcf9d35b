        res     align 3
