DEVICE 16F877A
Start:
    GOTO Start
    GOSUB Missing
IF PORTB.0 = 1 THEN Elsewhere
