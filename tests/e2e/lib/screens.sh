# The program's fixed screens as tmux shows them (rows joined by line ends,
# without the empty rows at the end), and two small topics for terminal tests.

printf -v banner '%15s* Dorvantel *\n%15s* Quillory * Version 2.0 *\n%21sA flash-card drill for the terminal\n\n' '' '' ''
sound_prompt="${banner}"$'\nDo you want the sound turned on?\n(y/N)'
order_prompt="${banner}"$'\n\n\nHow do you want the terms to be defined?\n\nRandomly or Sequentially.\n\n(r/S)'
quit_prompt="${banner}"$'\n\n\nDo you want to\nQuit the program or Repeat the reviewing session?\n\n(Q/r)'

# Writes a topic list of two four-term topics into DIR; the second name holds
# two box-drawing bytes.
write_two_topics() {
  printf '2\r\nAlpha topic\r\nA.DAT\r\nBeta \xc4\xcd topic\r\nB.DAT\r\n' >"$1/DATLOC.DAT"
  printf '4\r\nalpha1,one\r\nalpha2,two\r\nalpha3,three\r\nalpha4,four\r\n' >"$1/A.DAT"
  printf '4\r\nbeta1,uno\r\nbeta2,dos\r\nbeta3,tres\r\nbeta4,cuatro\r\n' >"$1/B.DAT"
}
