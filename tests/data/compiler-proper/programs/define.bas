' A build choice made with $DEFINE and $IFDEF.
DEVICE 16F877A
XTAL 4
$DEFINE FAST
$DEFINE LEDS PORTB
$DEFINE STEPSIZE 3 ' a step of three
DIM speed AS BYTE
$IFDEF FAST
speed = 10 * STEPSIZE
$ELSE
speed = 1
$ENDIF
$IFNDEF FAST
speed = speed + 100
$ENDIF
LEDS = speed
TRISB = 0
END
