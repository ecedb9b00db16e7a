// symlib: the symbol libraries of the editor from the command line.

#include <iostream>

#include "symlib/commands.h"

int main(int argc, char** argv) {
    return symlib::symlibMain(argc, argv, std::cout, std::cerr);
}
