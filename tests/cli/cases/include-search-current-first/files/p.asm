        include "data.inc"
