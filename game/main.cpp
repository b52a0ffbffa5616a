// crtwalls: the Court Walls door game.
#include <cstdio>

#include "vrl_lib/end_of_run.h"

int main() {
  try {
    std::puts("Court Walls: the game is not assembled yet.");
  } catch (const vrl::EndOfRun&) {
  }
  return 0;
}
