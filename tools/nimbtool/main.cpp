/*
 * Hands arguments and standard streams to RunNimbtool and returns its exit code.
 */
#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
  return nimbtool::RunNimbtool(argc, argv, std::cin, std::cout, std::cerr);
}
