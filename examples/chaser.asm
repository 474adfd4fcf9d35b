; chaser.asm - a light sweeping back and forth over eight LEDs, P16 to P23.
;
; Shows the assembler's compile-time tools: conditionals pick the speed and
; check the settings, while loops generate the table of LED patterns, and
; macros with local labels wrap the waiting.

        include "propeller.inc"

        clkmode xtal1 + pll16x
        xinfreq 5_000_000

FIRST_LED   equ     16
LED_COUNT   equ     8
;FAST       equ     1               ; remove the ';' for a faster sweep

        ifdef   FAST
STEP_MS     equ     40
        else
STEP_MS     equ     120
        end

        if      FIRST_LED + LED_COUNT > 32
        error   "the LEDs must lie within P0 to P31"
        end

; Waits `ticks` clock cycles, counted from now, using register `tmp`.
pause   macro   tmp, ticks
        mov     tmp, cnt
        add     tmp, ticks
        waitcnt tmp, #0
        end

; Busy-waits `count` (at most 511) loop turns with register `reg`: a label
; declared local gets a new name at every use, so the macro can be used more
; than once. The body decides what is immediate: arguments are plain values.
spin    macro   reg, count
        local   again
        mov     reg, #count
again   djnz    reg, #again
        end

entry   mov     dira, ledmask
        spin    index, 100          ; let the outputs settle
:sweep  movs    :read, #pattern     ; start at the first pattern
        mov     index, #STEPS
:read   mov     outa, 0-0           ; source patched to each pattern in turn
        pause   time, steptime
        add     :read, #1
        djnz    index, #:read
        jmp     #:sweep

ledmask     long    ((1 << LED_COUNT) - 1) << FIRST_LED
steptime    long    _CLKFREQ / 1000 * STEP_MS
index       res     1
time        res     1

; The sweep: each LED from the first to the last, then back again without
; repeating the ends.
pattern
i           set     0
            while   i < LED_COUNT
            long    1 << (FIRST_LED + i)
i           set     i + 1
            end
i           set     LED_COUNT - 2
            while   i > 0
            long    1 << (FIRST_LED + i)
i           set     i - 1
            end
STEPS       equ     2 * LED_COUNT - 2

            fit
