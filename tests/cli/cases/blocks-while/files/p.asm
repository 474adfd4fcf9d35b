i       set     0
        while   i < 4
        long    i
i       set     i + 1
        end
        while   0
        long    $FF
        end
j       set     0
        while   j < 3
        if      j == 1
        word    $11
        else
        word    j
        end
j       set     j + 1
        end
