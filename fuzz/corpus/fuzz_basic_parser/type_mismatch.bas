DEVICE 16F877A
DIM a AS BYTE, flag AS BIT, list[4] AS BYTE
Here:
a = "text"
FOR flag = 0 TO 1
NEXT
a = Here
GOTO a
list = 3
a[1] = 2
HIGH a
a = 300
