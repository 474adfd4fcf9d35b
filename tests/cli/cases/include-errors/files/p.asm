        include
        include 5
        include "missing.inc"
        if 1
        include "gone.inc"
        end
