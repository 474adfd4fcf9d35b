        long    x
        pushfn  "gen.src"
        long    y
        popfn
        long    z
        popfn
        long    w
