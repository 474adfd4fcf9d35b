i       set     0
        while   i == 0
        long    i
        end
