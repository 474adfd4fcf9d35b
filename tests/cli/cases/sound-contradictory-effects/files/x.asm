        mov 3, #1 wr nr
        mov 3, #1 wz wc nz
        mov 3, #1 nr nr wz
