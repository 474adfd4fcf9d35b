d	set 0
m	macro
d	set d+1
	if d < 40
	m
	m
	end
d	set d-1
	end
	m
	nop
