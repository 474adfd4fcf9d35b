        cogbase
        hub
        pushfn
        pushfn  5
        popfn
        popfn
        long    1
