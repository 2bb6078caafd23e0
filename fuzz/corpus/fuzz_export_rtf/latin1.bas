' Café crème: Grüße aus Zürich ½ © ÿ
Print "Ça coûte 5 £"
' a Windows quote “here” and €
