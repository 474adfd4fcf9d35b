; blink.asm - toggles the LED on P16 twice a second.
;
; The classic first program: set the clock to 80 MHz from a 5 MHz crystal,
; make the pin an output and flip it every half second, waiting on the system
; counter with waitcnt.
;
;       cogforge blink.asm          ; writes blink.binary
;       propflash blink.binary      ; loads it into the chip's RAM and runs it

        include "propeller.inc"

        clkmode xtal1 + pll16x      ; crystal x 16
        xinfreq 5_000_000           ; 5 MHz crystal: _CLKFREQ is 80 MHz

LED_PIN equ     16

entry   or      dira, ledmask       ; the pin drives
        mov     time, cnt           ; now ...
        add     time, halfsecond    ; ... plus half a second
:loop   waitcnt time, halfsecond    ; wait for it, then set the next target
        xor     outa, ledmask       ; toggle the LED
        jmp     #:loop

ledmask     long    1 << LED_PIN
halfsecond  long    _CLKFREQ / 2
time        res     1

        fit
