INCLUDE "a.inc"
