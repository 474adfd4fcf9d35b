b       long    7
m       macro   a, b, c
        long    a, b, c
        end
        m       1,,3
m       macro   a, b, c
        long    $22
        end
        m       4, 5 + 1, (6)
