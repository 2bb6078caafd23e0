Include lcd.inc
