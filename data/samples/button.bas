' Button: while the push button on PORTA.4 (pulled up, closing to ground) is held,
' the LED on PORTB.0 blinks quickly; otherwise it stays on.

DEVICE 16F84A
XTAL 4

SYMBOL BUTTON = PORTA.4
SYMBOL LED = PORTB.0
DIM Pressed AS BIT

INPUT BUTTON
HIGH LED
Loop:
    Pressed = NOT BUTTON
    IF Pressed = 1 THEN
        TOGGLE LED
        DELAYMS 50
    ELSE
        HIGH LED
    ENDIF
    GOTO Loop
