        long    1, 2
        cog
first   long    first, second
second  long    $FF
        cogbase $20
        long    second
        hub     $40
        long    __COGADDR
