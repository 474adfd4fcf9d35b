        res     -1
        res     $8001
        res     long $2001
        res     byte $8000
        res     $4000000000000000
