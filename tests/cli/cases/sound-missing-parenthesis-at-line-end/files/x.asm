 mov 3, (4
 long (1 + (2)
 long (5)
