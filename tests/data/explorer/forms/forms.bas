' Every declaration form the outline knows, one or more per line.
DEVICE = 16F877
XTAL = 20
INCLUDE "lcd.inc", "serial.inc"
#INCLUDE "ignored.inc"
DECLARE LCD_DTPIN PORTB.4, LCD_LINES = 2
declare ALL_DIGITAL TRUE
LCD_RSPIN = PORTB.2
Counter = 0
$DEFINE DEBUG
$define Verbose
SYMBOL LED = PORTB.0
SYMBOL Limit = 100
SYMBOL Greeting = "hello"
SYMBOL Half = (Limit / 2), Mask = %1010 | $0F
SYMBOL LowPart = Counter.LOWBYTE
DIM MyVar as byte
DIM x
DIM Buffer[16] AS BYTE
DIM Text AS STRING * 20
DIM Total AS WORD SHARED
DIM k AS 5 * 2
DIM Pin AS PORTB.2
DIM Hi AS Total.HIGHBYTE
DIM Unknown AS MyType
DIM a, b AS DWORD, c AS FLOAT
DIM Big AS DWORD SYSTEM
DIM Tmp AS BYTE ATBANK SYSTEM
Blink MACRO
Loop:
Spaced :
MyTable: CDATA 1, 2, 3
Later:
LDATA 4, 5
Strings EDATA "abc"
Print x
GoTo Loop
Again: HIGH PORTB.0
EDATA 1
DIM y : DIM z AS WORD : Print y
(* DIM Hidden
   Hidden2: *) DIM AfterComment
; DIM CommentedOut
DIM Last ' trailing comment
