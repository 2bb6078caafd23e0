' sample
device 16F877A
xtal = 20
dim MyVar as byte
MyVar = $FF + %1010 + 0x1F
@ movlw 5 ; load
print "say ""hi""" (* block
still *) $define X
16LF877 a<=b<>c
