twice   macro   reg
        add     reg, reg
        end
        twice
