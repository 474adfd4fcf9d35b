loop: mov 3, 4
x=5
 if_c if_z mov 3, 4
 , nop
 "a" nop
