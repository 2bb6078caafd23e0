' Counter: eight LEDs on PORTB count up in binary, ten steps a second.

DEVICE 16F877A
XTAL 4

DIM Count AS BYTE

TRISB = 0                   ' the whole port drives LEDs
Count = 0
WHILE 1 = 1
    PORTB = Count
    Count = Count + 1
    DELAYMS 100
WEND
