#define _maxram 68
#define _maxmem 1024
#define _core 14
