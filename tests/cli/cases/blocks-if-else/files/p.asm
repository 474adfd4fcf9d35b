        if      1
        long    5
        end
        if      0
        long    5
        else
        long    6
        end
        if      0
        long    7
        end
        if      1 == 2
        long    8
        else
        if      2 > 1
        long    9
        end
        end
