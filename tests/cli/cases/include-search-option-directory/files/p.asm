        include "data.inc"
        include "propeller.inc"
        long    par
