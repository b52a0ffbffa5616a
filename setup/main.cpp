// cw_setup: the sysop's configuration program.
#include <cstdio>

int main() {
  std::puts("cw_setup: the configuration program is not assembled yet.");
  return 0;
}
