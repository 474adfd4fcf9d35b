        include "guarded.inc"
        include "guarded.inc"
        include "propeller.inc"
        include "propeller.inc"
