        macro   a
        end
bad1    macro   5
        end
bad2    macro   a b
        end
bad3    macro   nop
        end
ok      macro   a
        local   5
        local   x y
        end
        bad1
        bad2    1
