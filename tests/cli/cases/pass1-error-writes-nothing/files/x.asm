        MOV 3, 4
