#pragma once
// The one reading of "--help" and of unknown options for the product's programs: each program
// asks it first, before it logs, registers itself or touches anything, so asking a program how
// to use it never starts, closes or registers anything.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace os {

struct ProgramOption {
    std::string name;         // without its leading dashes ("u", "user")
    bool takesValue = false;  // the next argument is its value (or "name=value")
};

// Reads the arguments (without the program's path). An option is an argument that begins with
// "-" (one or two dashes); the value of an option that takes one is skipped, so a value may
// begin with "-". "-h", "-help", "--help" and "-?" print `usage` to `out` and give 0; any other
// option not among `known` prints "<program>: unknown option <argument>" and `usage` to `err`
// and gives 2. No answer (run as usual) when there is neither.
std::optional<int> AnswerUsageQuestion(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::vector<ProgramOption>& known,
                                       const std::string& usage, std::ostream& out,
                                       std::ostream& err);

}  // namespace os
