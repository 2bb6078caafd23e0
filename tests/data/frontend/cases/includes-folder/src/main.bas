INCLUDE "macros.inc"
INCLUDE "pic.inc"
INCLUDE "both.inc"
