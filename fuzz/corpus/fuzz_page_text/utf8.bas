' café €
x = 1