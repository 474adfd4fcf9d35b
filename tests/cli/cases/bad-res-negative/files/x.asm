	nop
	res -1
	res -$8000000000000000
	nop
