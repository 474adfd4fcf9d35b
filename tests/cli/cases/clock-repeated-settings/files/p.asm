        clkmode $16F
        clkfreq 80000000
        clkmode 0
        clkfreq 12000000
        xinfreq 10000000
        long    _CLKFREQ, _XINFREQ, _CLKMODE
