[PROJECT]
Target=$hex-filename$
Processor=$target-device$
Development_Mode=$dev-mode$
Note=$hex-filename$ stays
