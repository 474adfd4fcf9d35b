	long 1/0
	long 7 % 0
z	equ 0
	long 5/z
	long $8000000000000000 / (0 - 1)
	long $8000000000000000 % (0 - 1)
