skipped if      1
        end
        long    skipped
