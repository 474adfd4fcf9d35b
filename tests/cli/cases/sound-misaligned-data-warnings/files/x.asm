 byte 1
 word 3
 long 4
 align long
 long 5
