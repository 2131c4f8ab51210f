// A second source file including the shared constant headers.
#include <map>
#include <string>

#include "apps/Wardmere/SessionEndApiKeys.h"
#include "apps/Wardmere/StethoscopeEventNames.h"

const std::string& OtherFileLocationId() {
    return SessionEndApiKeys::kLocationId;
}
const std::map<std::string, int>& OtherFilePcpFrequencyModes() {
    return PcpFrequencyModes;
}
