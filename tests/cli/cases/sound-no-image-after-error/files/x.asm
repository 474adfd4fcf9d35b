 long nope
