        clkmode 0
        xinfreq 12000000
        clkfreq 80000000
        long    _CLKFREQ, _XINFREQ
