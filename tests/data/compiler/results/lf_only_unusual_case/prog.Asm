#define _maxram 368
#define _maxmem 4096
#define _core 14
