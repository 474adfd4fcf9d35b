 include "sub"
 include "/dev/zero"
