        byte    "AB" 5
