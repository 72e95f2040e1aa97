C:\FILES\UTIL\ Utilities
C:\FILES\GAMES\ Games 20
