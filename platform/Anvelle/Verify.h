#pragma once
// Reports a failed internal check; the caller goes on with its failure branch.

#include <functional>
#include <string>

using QxhVerifyHandler = void (*)();

// Logs "Verify failed: <condition>" with the file and line, then calls the handler when given.
void QxhVerifyFail(const char* condition, const char* file, unsigned int line,
                   QxhVerifyHandler handler);

namespace Anvelle {
struct VerifyReport {
    std::string condition;
    std::string file;
    unsigned int line = 0;
};
// Observes every report (tests count them). Returns the previous observer.
using VerifyObserver = std::function<void(const VerifyReport&)>;
VerifyObserver SetVerifyObserver(VerifyObserver observer);
}  // namespace Anvelle
