·' Every kind of token the highlighter knows
Device 16F877A
Xtal = 20
Declare LCD_DTPin PORTB.4
$define DEBUG_ON 1
#include "lcd.inc"
Dim myvar As Byte, Total As Word
Symbol LED = portb.0
main:
	print at 1, 1, "Say ""hi""", dec myvar	; a tab before the comment
	If myvar >= $7F Then high LED Else low led
	TRISB = %00001111 : portb = 0x1F
	mymacro 1, 2 (. 3 .)
	_B#VR1 = _B#VR1 + 1 : RB0 = 1 : DEBUG_ON
	myuser
@ movlw 5 ; assembler line
asm
    movwf PORTB
endasm
(* a block comment
   over two lines *) GoTo main
a+b <> c ~ d | e ^ f & g ? h
12AB 16lf877 $DEFINEZ @ x tblrd*+

   trailing blanks   
