out.binary: prog.asm my\ defs.inc lib/pins.inc
