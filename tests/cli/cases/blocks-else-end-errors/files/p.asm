        else
        if      1
        else
        else
        end
        while   0
        else
        end
        end
