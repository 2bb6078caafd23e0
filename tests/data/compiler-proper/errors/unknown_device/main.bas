' no such device
DEVICE 16F999
HIGH PORTB.0
