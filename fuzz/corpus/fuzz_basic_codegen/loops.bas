' Every loop form.
DEVICE 16F877A
XTAL 4
DIM i AS BYTE, j AS BYTE, count AS WORD, total AS WORD, down AS BYTE
DIM k AS WORD, wsum AS WORD, after AS BYTE, lim AS BYTE, st AS BYTE, vsum AS BYTE
count = 0
FOR i = 0 TO 255          ' a BYTE loop over every value ends
  count = count + 1
NEXT i
total = 0
FOR i = 10 TO 1 STEP -3   ' 10 7 4 1
  total = total + i
NEXT
after = i                 ' one step past the end: 254
down = 0
FOR i = 5 TO 1            ' never runs
  down = down + 1
NEXT
wsum = 0
FOR k = 1000 TO 1100 STEP 25   ' 1000 1025 1050 1075 1100
  wsum = wsum + 1
NEXT
lim = 20 : st = 4 : vsum = 0
FOR j = 2 TO lim STEP st  ' 2 6 10 14 18
  vsum = vsum + j
NEXT
j = 0
WHILE j < 5
  j = j + 1
WEND
k = 0
REPEAT
  k = k + 100
UNTIL k >= 1000
END
