m	macro
	m
	end
	m
	nop
