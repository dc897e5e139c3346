#!/bin/sh
# Prints a page of ANSI colours, line-drawing characters and cursor movements.
# The terminal tests render exactly these bytes; run it through the program
# (exec:sh tests/term/ansi_demo.sh) to see the same page in a live window.

e() { printf '\033[%s' "$1"; }       # one control sequence: e 2J, e 1;33m
at() { printf '\033[%s;%sH' "$1" "$2"; }

e 0m; e 37m; e 40m; e 2J
at 1 1; e 1m; e 33m; e 44m; printf '  VyxTerm ANSI demo  '
e 0m; e 37m; e 40m

# Foreground on background, plain and bold.
row=3
for bg in 0 1 2 3 4 5 6 7; do
  at $row 2
  for fg in 0 1 2 3 4 5 6 7; do
    e "0;3${fg};4${bg}m"; printf ' Ab'
    e 1m; printf 'Ab '
  done
  row=$((row + 1))
done
e 0m; e 37m; e 40m

# A double-lined box with shades inside.
at 13 4; printf '\311\315\315\315\315\315\315\315\315\315\315\315\315\273'
r=14
for shade in '\260' '\261' '\262' '\333'; do
  at $r 4; printf '\272'
  e 36m; printf "$shade$shade$shade$shade$shade$shade$shade$shade$shade$shade$shade$shade"
  e 37m; printf '\272'
  r=$((r + 1))
done
at 18 4; printf '\310\315\315\315\315\315\315\315\315\315\315\315\315\274'

# Single lines and a table.
at 13 24; printf '\332\304\304\304\304\302\304\304\304\304\277'
at 14 24; printf '\263 ok \263 42 \263'
at 15 24; printf '\300\304\304\304\304\301\304\304\304\304\331'

# Cursor movements: save, move, write, restore, write again.
at 20 10; e s
e 3B; e 5C; e 1m; e 32m; printf 'down 3, right 5'
e u; e 0m; e 31m; printf 'back at the saved place'
e 2A; e 4D; e 35m; printf 'up 2, left 4'
at 24 1; e 33m; printf 'This line is erased'; e 1K
at 25 1; e 44m; printf 'A blue line:'; e K; e 40m
at 24 60; e 1m; e 34m; printf 'after erase'

# Bright and dark, on the right.
at 3 60; e 0m; e 30m; e 47m; printf ' black on white '
at 4 60; e 1m; e 37m; e 41m; printf ' white on red   '
at 5 60; e 0m; e 37m; e 42m; printf ' grey on green  '
e 0m; e 37m; e 40m
at 28 1; printf 'Tab:\tA\tB\tC\r\nBack\b\b\bspace\r\n'
printf 'Wrap: '
i=0
while [ $i -lt 9 ]; do printf '0123456789'; i=$((i + 1)); done
printf '\r\n'
at 40 30; e 1m; e 33m; printf 'done'; e 0m; e 37m
