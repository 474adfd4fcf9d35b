n = 9
m macro n
 if n == 5
 long n
 else
 long 7
 end
 end
 m 5
 m 6
w macro c
 local i
i set 0
 while i < c
 byte i
i set i + 1
 end
 end
 w 3
 w 2
d macro s
 ifdef s
 byte $FF
 end
 end
foo
 d foo
 d bar
