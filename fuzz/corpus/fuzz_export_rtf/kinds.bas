print "a""b" (* x
 y *) %101 $FF 16f877a asm myvar portb.rb0
