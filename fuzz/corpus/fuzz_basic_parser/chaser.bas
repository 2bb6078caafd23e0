' Chaser: one lit LED runs along PORTB and back, its steps taken from a table.

DEVICE 16F628A
XTAL 4

DIM Pattern[8] AS BYTE
DIM Position AS BYTE

FOR Position = 0 TO 7
    Pattern[Position] = 1 << Position
NEXT Position

OUTPUT PORTB
REPEAT
    FOR Position = 0 TO 7
        GOSUB Show
    NEXT
    FOR Position = 6 TO 1 STEP -1
        GOSUB Show
    NEXT
UNTIL 0

Show:
    PORTB = Pattern[Position]
    DELAYMS 80
    RETURN
