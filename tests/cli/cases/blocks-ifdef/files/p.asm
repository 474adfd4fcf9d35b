        ifdef   __COGFORGE
        long    1
        end
        ifndef  __COGFORGE
        long    2
        end
        ifdef   nosuchname
        long    3
        end
        ifndef  nosuchname
        long    4
        end
