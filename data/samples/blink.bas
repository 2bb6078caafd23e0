' Blink: an LED on PORTB.0 (with a resistor to ground) flashes once a second.
' For a 16F877A with a 4 MHz crystal; for a 16F84A change the DEVICE line.

DEVICE 16F877A
XTAL 4

SYMBOL LED = PORTB.0

Main:
    HIGH LED
    DELAYMS 500
    LOW LED
    DELAYMS 500
    GOTO Main
