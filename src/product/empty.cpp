// Keeps a program library buildable while its folder holds no program yet.
