        include
        include 5
        include "missing.inc"
