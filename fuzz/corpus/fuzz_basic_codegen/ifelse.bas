' IF in its block, single-line and ELSEIF forms.
DEVICE 16F877A
XTAL 4
DIM a AS BYTE, b AS WORD, r1 AS BYTE, r2 AS BYTE, r3 AS BYTE, r4 AS BYTE, r5 AS BYTE
DIM f AS BIT
a = 7 : b = 300 : f = 1
IF a = 7 THEN
  r1 = 1
ELSE
  r1 = 2
ENDIF
IF a > 7 THEN r2 = 1 ELSE r2 = 2
IF b > 299 AND a < 8 OR a = 100 THEN r3 = 5
IF NOT f THEN
  r4 = 1
ELSEIF b <> 300 THEN
  r4 = 2
ELSEIF a >= 7 THEN
  r4 = 3
ELSE
  r4 = 4
END IF
r5 = 0
IF f THEN Skip
r5 = 9
Skip:
IF a THEN r5 = r5 + 1
END
