; generated
  #DEFINE _maxram 368
#define _maxmem 8192
	#define _core 14
#define _maxram 1
