start   mov     count, #5
:loop   djnz    count, #:loop
done
count   ret
