C:\FILES\UTILS\ 10 Utilities_and_archivers
C:\FILES\TEXTS\ 10 Texts,_lists_and_information
C:\FILES\SYSOP\ 200 Sysop's_private_area
