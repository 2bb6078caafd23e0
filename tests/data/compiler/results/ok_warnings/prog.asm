#define _maxram 1536
#define _maxmem 32768
#define _core 16
