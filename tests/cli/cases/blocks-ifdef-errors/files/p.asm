        ifdef   5
        end
        ifndef
        end
