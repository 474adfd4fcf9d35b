        long    1, 2, 3
        long
        long    1,,2
        word    $1234, 5
        word    $12345
