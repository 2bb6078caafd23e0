INCLUDE "defs.inc"
HIGH PORTB.0
