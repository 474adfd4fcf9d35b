twice   macro   reg
        add     reg, reg
        end
count   long    0
        twice   count
