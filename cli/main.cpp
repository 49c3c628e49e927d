/*
 * Runs the command line on the process's standard streams, descriptor 0 included.
 */
#include <iostream>

#include "cli/command_line.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return kelo::cli::runCommandLine(argc, argv, {std::cin, std::cout, std::cerr, 0});
}
