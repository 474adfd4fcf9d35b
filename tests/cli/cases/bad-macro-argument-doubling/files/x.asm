inner	macro	v
	long	v
	inner	v v
	end
	inner	1
