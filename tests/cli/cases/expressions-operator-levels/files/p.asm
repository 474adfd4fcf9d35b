; The operator levels the README shows, one long each.
        long    $FFFFFFFF >> 28     ; $F: 64-bit arithmetic, low 32 bits kept
        long    (-1) >> 28          ; -1: >> keeps the sign
        long    -1 & $F             ; -(1 & $F)
        long    -1 >> 28            ; -(1 >> 28)
        long    (-1) & $F
        long    $10 | 1 << 2        ; | is additive, << multiplicative
        long    10 + 7 % 3          ; (10 + 7) % 3
        long    -3 * (0 - 2)
        long    1 + 2 < 4, 2 * 3 == 6, 5 - 2 - 1, !0, !5
