%
O1234 (Fanuc macro statements, which LinuxCNC does not read)
G21 G90 G17 G94
G0 X0 Y0 Z5
#1 = 0
WHILE [#1 LT 3] DO1
G1 X[#1 * 10] Y5. F300.
#1 = #1 + 1
END1
IF [#1 EQ 3] GOTO 20
G1 X99. Y99.
N20 G1 X0. Y0.
M30
%
