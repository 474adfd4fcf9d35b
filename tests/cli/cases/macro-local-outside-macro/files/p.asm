        local   x
m       macro
        if      1
        local   y
        end
        end
