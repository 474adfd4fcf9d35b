again   macro
        again
        again
        end
        again
