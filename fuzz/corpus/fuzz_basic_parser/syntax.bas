DEVICE 16F877A
DIM a AS BYTE
a = (3 + 
NEXT
WHILE a < 3
  a = a + 1
IF a = 1 THEN
  a = 2
