        mov     $1F0, #1
        readonly $1F0, $3F1
        readonly $1F0
        mov     $1F1, #1
        mov     $1F2, #1
