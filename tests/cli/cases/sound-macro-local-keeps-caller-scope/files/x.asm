spin macro n
 local l
l djnz n, #l
 end
entry nop
:loop spin 5
 djnz 6, #:loop
