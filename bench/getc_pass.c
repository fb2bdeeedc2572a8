/* Every byte of a file taken one at a time through stdio, as a process of
   its own: what loading a topic is measured against. */
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  FILE *file = fopen(argv[1], "rb");
  if (!file) return 2;
  unsigned long count = 0, sum = 0;
  int c;
  while ((c = getc_unlocked(file)) != EOF) {
    count++;
    sum += (unsigned)c;
  }
  fclose(file);
  printf("%lu %lu\n", count, sum);
  return 0;
}
