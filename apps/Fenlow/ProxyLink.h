#pragma once
// What the URI-protocol proxy does with its command line: the registered command is the
// quoted program path, a space and the quoted link.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The pieces of a command line between double quotes that hold something other than white
// space, each kept whole.
std::vector<std::string> SplitAtQuotes(const std::string& commandLine);

// The second kept piece, when there are at least two.
std::optional<std::string> LinkFromCommandLine(const std::string& commandLine);

// Whether the link is of the given scheme: it begins with the scheme name and ":", in any case.
bool IsLinkOfScheme(const std::string& link, const std::string& scheme);

// The command line as the shell gives the registered command: every argument in double quotes,
// separated by single spaces (a double quote inside an argument ends its piece). The program's
// own path (the first argument) goes without its double quotes: a path of the shell never holds
// one, and one there would shift the link to another piece.
std::string CommandLineFromArguments(const std::vector<std::string>& arguments);

// The product root of a proxy installed as <root>/programs/<file>; nothing elsewhere (a build
// folder).
std::optional<std::filesystem::path> RootOfProgramsFolder(const std::filesystem::path& program);

// A refused link, or no station answered within the wait. A station reads and runs every link
// written to its pipe, so a busy one may still run a link after this was reported.
constexpr int kFenlowNotHandedOver = 1;

// The whole proxy (its entry function): takes the link from the command line and, when it is of
// the product's scheme, hands it to the station. 0 when the station took it or there was no
// link to hand over; a refused link, or one that no station answered for within the wait, is
// logged and gives kFenlowNotHandedOver.
int WinMain(const std::string& commandLine);
