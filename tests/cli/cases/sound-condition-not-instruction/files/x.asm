m macro n
 long n
 end
 if_z m 3
 if_c long 5
