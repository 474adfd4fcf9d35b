        ifdef   DEBUG
        long    $DEB6
        end
        ifndef  LOUD
        long    $4E0
        end
        long    COUNT, NEG
