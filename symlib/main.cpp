// symlib: the symbol libraries of the editor from the command line.

#include <iostream>

#include "platform/language/translations.h"
#include "symlib/commands/commands.h"

int main(int argc, char** argv) {
    language::useTranslations();
    return symlib::symlibMain(argc, argv, std::cout, std::cerr);
}
