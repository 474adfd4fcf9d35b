        include "my defs.inc"
        include "pins.inc"
        include "my defs.inc"
        long    1
