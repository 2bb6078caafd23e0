high portb.0
