load    macro   reg, value
        mov     reg, value
        end
go      macro   target
        jmp     target
        end
start   load    x, #5
        load    x, # limit + 1
        load    x, y
        go      #start
        call    #fn
fn      nop
fn_ret  ret
x       long    0
y       long    0
limit   equ     $1F0
