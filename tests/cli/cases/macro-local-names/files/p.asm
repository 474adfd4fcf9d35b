delay   macro   count
        local   loop
        mov     t, #count
loop    djnz    t, #loop
        end
        delay   5
        delay   6
t       long    0
