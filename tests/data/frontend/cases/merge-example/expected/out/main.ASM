#define _maxram 368
