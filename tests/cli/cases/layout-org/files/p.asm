        long    1
        org     $10
here    long    here
