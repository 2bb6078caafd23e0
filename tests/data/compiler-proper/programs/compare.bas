' Comparisons of bytes and words against each other and against constants, at the edges.
DEVICE 16F877A
XTAL 4
DIM b0 AS BYTE, b1 AS BYTE, bmax AS BYTE, w0 AS WORD, w1 AS WORD, wbig AS WORD
DIM ok AS WORD, bad AS WORD
b0 = 0 : b1 = 1 : bmax = 255 : w0 = 256 : w1 = 257 : wbig = 65535
ok = 0 : bad = 0
IF b0 < b1 THEN ok = ok + 1 ELSE bad = bad + 1
IF b1 > b0 THEN ok = ok + 1 ELSE bad = bad + 1
IF bmax >= 255 THEN ok = ok + 1 ELSE bad = bad + 1
IF bmax > 254 THEN ok = ok + 1 ELSE bad = bad + 1
IF bmax <= 255 THEN ok = ok + 1 ELSE bad = bad + 1
IF 255 < bmax THEN bad = bad + 1 ELSE ok = ok + 1
IF 0 <= b0 THEN ok = ok + 1 ELSE bad = bad + 1
IF b0 <> 0 THEN bad = bad + 1 ELSE ok = ok + 1
IF w0 > bmax THEN ok = ok + 1 ELSE bad = bad + 1
IF bmax < w0 THEN ok = ok + 1 ELSE bad = bad + 1
IF w1 > w0 THEN ok = ok + 1 ELSE bad = bad + 1
IF w0 >= w1 THEN bad = bad + 1 ELSE ok = ok + 1
IF wbig = 65535 THEN ok = ok + 1 ELSE bad = bad + 1
IF wbig > 65534 THEN ok = ok + 1 ELSE bad = bad + 1
IF wbig <= 65535 THEN ok = ok + 1 ELSE bad = bad + 1
IF w0 = 257 THEN bad = bad + 1 ELSE ok = ok + 1
IF w0 <> w1 THEN ok = ok + 1 ELSE bad = bad + 1
IF 256 = w0 THEN ok = ok + 1 ELSE bad = bad + 1
IF w1 - 1 = w0 THEN ok = ok + 1 ELSE bad = bad + 1
IF b1 + bmax = 0 THEN ok = ok + 1 ELSE bad = bad + 1   ' byte arithmetic wraps
IF b0 < 1 AND (w1 > 300 OR NOT bmax < 200) THEN ok = ok + 1 ELSE bad = bad + 1
END
