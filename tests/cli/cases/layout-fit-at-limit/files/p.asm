        org     $1EF
        fit
        long    1
        fit
        fit     $200
