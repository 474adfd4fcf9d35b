n       set     1
        res     n
        long    n
n       set     n + 1
        res     n
        long    n
n = n + 1
        long    n
