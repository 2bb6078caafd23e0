S' Grüße — “quotes” € 日本語 😀
Print "naïve ½", dec x
(* π ≈ 3.14159
   √2 *) High PORTB.0
