        clkmode $6F
        xinfreq 5000000
        long    _CLKFREQ, _XINFREQ, _CLKMODE
