' Second declarations of a name are marked; declares, macros and shared variables are not.
DIM x AS BYTE
DIM x AS BYTE
DIM s AS BYTE SHARED
DIM s AS BYTE SHARED
DIM w AS WORD SHARED
DIM w AS BYTE SHARED
DECLARE LCD_LINES 2
DECLARE LCD_LINES 4
Flash MACRO
DIM Flash AS BYTE
$DEFINE Opt
$DEFINE Opt
Start:
Start:
SYMBOL STATUS = 3
DIM Ctr AS BYTE
SYMBOL Ctr2 = Ctr
SYMBOL Ctr2 = 5
