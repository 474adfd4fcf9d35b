        include "propeller.inc"
