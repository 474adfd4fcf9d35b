skipped if      1
        long    1
chosen  else
        long    2
        end
        if      0
        long    3
picked  else
        long    picked
        end
