d	set 0
	include "r.inc"
	nop
