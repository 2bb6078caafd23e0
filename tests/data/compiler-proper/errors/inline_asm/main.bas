DEVICE 16F877A
DIM a AS BYTE
ASM
  movlw 3
  frobnicate a
ENDASM
@ movwf _nothing
