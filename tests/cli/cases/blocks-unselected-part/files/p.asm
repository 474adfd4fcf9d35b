        if      0
        mvo     1, 2
        error   "never reported"
        include "nosuchfile.inc"
        end
