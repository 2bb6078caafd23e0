' The include file holds a statement this compiler does not know.
DEVICE 16F877A
INCLUDE "helpers.inc"
DIM n AS BYTE
n = 1
