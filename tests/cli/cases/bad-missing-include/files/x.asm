	nop
	include "nowhere.inc"
	nop
