%
O1234 (Fanuc sub-programs with M98 and M99, after the main program)
G21 G90 G17 G94
T1 M6
G0 X0 Y0 Z5
M98 P2000 L3
G90 G0 Z10
G91 G28 Z0
G90
M30
O2000 (a slot step)
G91 G1 Z-6 F150
X10
Z6
G90
M99
%
