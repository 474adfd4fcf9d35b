two     macro   a, b
        long    a
        end
three   macro   a, b, c
        long    a
        end
one     macro   a
        long    a
        end
        two     1
        three   1
        one     1, 2
        one     1,
