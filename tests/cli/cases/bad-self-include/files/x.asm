	nop
	include "x.asm"
