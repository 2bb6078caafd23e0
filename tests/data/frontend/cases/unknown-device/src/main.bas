' set device later
DEVICE 16F999
