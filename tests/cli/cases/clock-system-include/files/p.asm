        include "propeller.inc"
        clkmode xtal1 + pll16x
        xinfreq 5_000_000
        long    _CLKMODE, xinput + pll8x, rcslow, XTAL3 + PLL1X
        long    par, cnt, ina, inb, outa, outb, dira, dirb
        long    CTRA, CTRB, FRQA, FRQB, PHSA, PHSB, VCFG, VSCL
