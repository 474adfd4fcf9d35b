        add     x, #1 wz bogus
x       long    $1G
