' Byte and word arithmetic, written to the ports and kept in variables.
DEVICE 16F877A
XTAL 20
DIM a AS BYTE, b AS BYTE, r AS BYTE
DIM w AS WORD, v AS WORD, z AS WORD
DIM q AS WORD, m AS BYTE
a = 200
b = 100
r = a + b            ' 300 wraps to 44
PORTB = r
w = a * b            ' 20000 = $4E20
PORTC = w.HIGHBYTE
PORTD = w // 256     ' $20
v = w / 7            ' 2857 = $0B29
TRISB = 0 : TRISC = 0 : TRISD = 0
r = v.LOWBYTE ^ $FF  ' $D6
w = (v << 2) - 1     ' 11427 = $2CA3
a = ~b & %11110000   ' $9B & $F0 = $90
b = w >> 8           ' $2C
z = 65535
z = z + 2            ' wraps to 1
q = 60000 / a        ' 60000 / 144 = 416
m = 0
q = q / m            ' a zero divisor gives $FFFF
m = -a               ' 112
v = 1000 - v * 3 + (a - 44) * 10   ' 1000 - 8571 + 1000 = -6571 = 58965
END
