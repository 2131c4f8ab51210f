#include "os/ProgramUsage.h"

#include <algorithm>

namespace os {

std::optional<int> AnswerUsageQuestion(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::vector<ProgramOption>& known,
                                       const std::string& usage, std::ostream& out,
                                       std::ostream& err) {
    std::optional<std::string> unknown;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-') continue;  // "-" alone is no option
        std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
        const auto equals = name.find('=');
        const bool valueAttached = equals != std::string::npos;
        if (valueAttached) name.erase(equals);
        if (name == "h" || name == "help" || name == "?") {
            out << usage;
            out.flush();
            return 0;
        }
        const auto option = std::find_if(known.begin(), known.end(),
                                         [&](const ProgramOption& o) { return o.name == name; });
        if (option == known.end()) {
            // A later "--help" still answers with the usage alone.
            if (!unknown) unknown = argument;
            continue;
        }
        if (option->takesValue && !valueAttached) ++i;
    }
    if (!unknown) return std::nullopt;
    err << program << ": unknown option " << *unknown << "\n" << usage;
    err.flush();
    return 2;
}

}  // namespace os
