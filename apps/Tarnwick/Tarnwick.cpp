// Registers the product's URI protocol; "-u" anywhere on the command line (the program's own
// name included) only removes the registration. Other arguments are ignored; the exit code is
// always 0 and the printed lines say what happened.

#include <iostream>
#include <string>
#include <vector>

#include "Brisolt/QxApps.h"
#include "apps/Tarnwick/CustomProtocolRegistration.h"

int main(int argc, char** argv) {
    QxApps::RegisterRunningProgram(QxApps::APP_TARNWICK);  // a close-all waits for it
    return RunTarnwick(std::vector<std::string>(argv, argv + argc), std::cout);
}
