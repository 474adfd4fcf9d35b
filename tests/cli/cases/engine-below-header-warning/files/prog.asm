        hub     $10
low     long    $11111111
        hub     $20
        nop
