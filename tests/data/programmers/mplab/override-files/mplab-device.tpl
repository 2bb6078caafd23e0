; devices of this site
18F4550 = 0x4550
18f4550 = 0x9999
16F877A = 0x877A
broken = zz
