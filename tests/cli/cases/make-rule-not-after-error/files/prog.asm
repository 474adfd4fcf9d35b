        long    1
        bogus
