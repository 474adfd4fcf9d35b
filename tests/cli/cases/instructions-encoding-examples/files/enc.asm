; The encoding examples, one long each; fn is cog register $10, fn_ret $1A.
        ret
        nop
        if_c nop
        mov 3, 4
        mov 3, #0
        cmp 3, 4 wz wc
        jmp #$10
        jmp $10
        cogid 5
        negnc 3, 4
        absneg 3, 4
        mov 3, 4 nr
        cmp 3, 4 wr
        mov 3, 4 nz
        call #fn
        cmpsx 3, 4
fn      waitpeq 3, 4
        waitpne 3, 4
        waitcnt 3, 4
        waitvid 3, 4
        IF_Z add 3, #4 WZ
        nop
        nop
        nop
        nop
        nop
fn_ret  ret
