MYINCLUDE "a.inc"
	 include "a.inc"   
INCLUDE_X "a.inc"
INCLUDE "nothere.inc"
END
