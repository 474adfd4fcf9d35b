        byte    "AB", 0
next    byte    1, "xyz", 2
after   byte    ""
        long    next, after
