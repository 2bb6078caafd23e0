' café
high portb.0
x