        include "propeller.inc"
        long    vscl
