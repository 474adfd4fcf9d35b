size    set     2
inner   macro   v
        long    v
        end
outer   macro   v
        res     size
        inner   v + 1
        end
size    set     1
        outer   $40
