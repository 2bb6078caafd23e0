' Include scopes: each included file keeps its own categories; cycles and missing files.
INCLUDE "first.inc"
INCLUDE "missing.inc"
DIM mainVar AS BYTE
INCLUDE "first.inc"
Table:
CDATA 1
INCLUDE "self.inc"
