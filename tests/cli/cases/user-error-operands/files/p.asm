        error   5
        error
        warn
