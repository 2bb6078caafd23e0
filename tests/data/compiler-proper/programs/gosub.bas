' Nested GOSUB: each level leaves its mark, in the order the calls return.
DEVICE 16F877A
XTAL 4
DIM trace AS BYTE, depth AS BYTE
trace = 0
depth = 0
GOSUB Level1
PORTB = trace
TRISB = 0
END

Level1:
  depth = depth + 1
  GOSUB Level2
  trace = trace * 4 + 1
  RETURN
Level2:
  depth = depth + 1
  GOSUB Level3
  trace = trace * 4 + 2
  RETURN
Level3:
  depth = depth + 1
  trace = 3
  RETURN
