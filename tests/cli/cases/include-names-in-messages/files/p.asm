        long    1
        include "part.inc"
        long    undefined_main
