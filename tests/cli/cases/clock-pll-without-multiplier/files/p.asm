        clkmode $41 - 1
        xinfreq 5000000
        long    _CLKFREQ, _XINFREQ
