put     macro   Reg
        long    reg, Reg
        end
reg     long    7
        put     5
