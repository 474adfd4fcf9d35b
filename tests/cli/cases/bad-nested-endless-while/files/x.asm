	while 1
	while 1
	end
	end
	nop
