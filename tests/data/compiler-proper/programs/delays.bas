' Delays at 20 MHz: the breakpoints sit on the port writes between them.
DEVICE 16F877A
XTAL 20
DIM t AS WORD, u AS WORD
t = 250
u = 1000
TRISB = 0
PORTB = 1
DELAYMS 10
PORTB = 2
DELAYMS t
PORTB = 3
DELAYUS 100
PORTB = 4
DELAYUS u
PORTB = 5
END
