        clkfreq 80000000
        xinfreq 5000000
