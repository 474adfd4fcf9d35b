        res     256
        fit     $100
