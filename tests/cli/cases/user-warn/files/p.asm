        warn    "check the crystal"
        long    1
