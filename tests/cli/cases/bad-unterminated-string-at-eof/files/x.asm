	long 1
	byte "abc