 nop
a jmp #a
 fit 3
 cog
b jmp #b
