i       set     0
        while   i < 3
        include "step.inc"
i       set     i + 1
        end
