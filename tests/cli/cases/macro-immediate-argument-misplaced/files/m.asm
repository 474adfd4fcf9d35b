twice   macro   reg, value
        add     reg, #value
        end
dest    macro   reg
        mov     reg, #1
        end
        twice   x, #5
        dest    #x
x       long    0
