INCLUDE "empty.inc"
INCLUDE "one.inc"
