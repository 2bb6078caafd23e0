' Byte arrays with constant and variable indexes, placed in every bank of a 16F877A.
DEVICE 16F877A
XTAL 4
DIM fill0[80] AS BYTE
DIM fill1[80] AS BYTE
DIM tab[60] AS BYTE
DIM high3[40] AS BYTE
DIM i AS BYTE, sum AS WORD, idx AS BYTE
FOR i = 0 TO 59
  tab[i] = i * 2
NEXT
FOR i = 0 TO 39
  high3[i] = 100 + i
NEXT
fill0[79] = 1
fill1[0] = 2
sum = 0
FOR i = 0 TO 59
  sum = sum + tab[i]
NEXT               ' 2 * (0 + ... + 59) = 3540
idx = 39
PORTB = high3[idx]          ' 139
PORTC = tab[high3[0] - 97]  ' tab[3] = 6
PORTD = fill0[79] + fill1[0]
TRISB = 0 : TRISC = 0 : TRISD = 0
END
