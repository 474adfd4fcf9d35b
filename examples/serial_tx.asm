; serial_tx.asm - sends "Hello, Propeller!" once a second at 115200 baud.
;
; A bit-banged serial transmitter on P30, the pin that goes to the USB
; converter on most boards: idle high, a start bit, eight data bits with the
; lowest first, a stop bit. The text lies in hub memory after the cog code
; and is read with rdbyte.

        include "propeller.inc"

        clkmode xtal1 + pll16x
        xinfreq 5_000_000

TX_PIN  equ     30
        ifndef  BAUD                ; cogforge -D BAUD=9600 sets another rate
BAUD    equ     115_200
        end

entry   or      outa, txmask        ; idle level first, then drive the pin
        or      dira, txmask

main    mov     ptr, textaddr
:char   rdbyte  char, ptr   wz      ; the text ends with a zero byte
  if_z  jmp     #:pause
        call    #send
        add     ptr, #1
        jmp     #:char
:pause  mov     time, cnt
        add     time, second
        waitcnt time, #0
        jmp     #main

; Sends the byte in char.
send    or      char, #$100         ; stop bit above the data
        shl     char, #1            ; start bit (0) below it
        mov     bits, #10
        mov     time, cnt
        add     time, bittime
:bit    shr     char, #1    wc      ; next bit into C, lowest first
        muxc    outa, txmask        ; pin := C
        waitcnt time, bittime
        djnz    bits, #:bit
send_ret ret

txmask      long    1 << TX_PIN
bittime     long    _CLKFREQ / BAUD
second      long    _CLKFREQ
textaddr    long    @text           ; hub address of the text
ptr         res     1
char        res     1
bits        res     1
time        res     1

        fit

text        byte    "Hello, Propeller!", 13, 10, 0
