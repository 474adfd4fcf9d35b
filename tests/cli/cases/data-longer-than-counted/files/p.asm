text    macro   s
        byte    s
        end
        text    "hello"
        word    1 2 3
next    long    $FFFFFFFF
        long    next
