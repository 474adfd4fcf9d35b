	while 1
	end
	nop
