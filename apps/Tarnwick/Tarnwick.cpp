// Registers the product's URI protocol; "-u" only removes the registration.

#include <iostream>
#include <string>
#include <vector>

#include "apps/Tarnwick/CustomProtocolRegistration.h"

int main(int argc, char** argv) {
    return RunTarnwick(std::vector<std::string>(argv, argv + argc), std::cout);
}
