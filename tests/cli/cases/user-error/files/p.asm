        long    1
        error   "version too old"
