	nop
	res 8182
	long 1, 2, 3
	byte 4
