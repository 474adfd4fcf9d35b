        long    1
        byte    2
        fit     0
