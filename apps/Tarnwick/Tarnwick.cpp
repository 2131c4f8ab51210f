// Registers the product's URI protocol; "-u" only removes the registration.

#include <iostream>
#include <string>
#include <vector>

#include "Brisolt/QxApps.h"
#include "apps/Tarnwick/CustomProtocolRegistration.h"

int main(int argc, char** argv) {
    QxApps::RegisterRunningProgram(QxApps::APP_TARNWICK);  // a close-all waits for it
    return RunTarnwick(std::vector<std::string>(argv, argv + argc), std::cout);
}
