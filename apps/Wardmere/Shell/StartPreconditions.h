#pragma once
// What the station needs before its start-up can run, each checked once with a reason a person
// can act on (empty when it holds).

#include <string>

namespace StartPreconditions {

// The product root (and its folders) can be created and written.
std::string ProductRootProblem();

// <root>/config/NetworkEnvironment.json can be read, is valid and names the web-application
// host (service 6), whose pages the station shows.
std::string NetworkEnvironmentProblem();

}  // namespace StartPreconditions
