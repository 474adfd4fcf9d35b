        if 1
:loop   nop
        end
