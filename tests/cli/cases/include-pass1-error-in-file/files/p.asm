        include "part.inc"
        mvo     1
