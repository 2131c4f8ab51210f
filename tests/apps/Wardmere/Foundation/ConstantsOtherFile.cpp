// A second source file including the shared constant headers.
#include <map>
#include <string>

#include "apps/Wardmere/Foundation/SessionEndApiKeys.h"
#include "apps/Wardmere/Foundation/StethoscopeEventNames.h"

const std::string& OtherFileLocationId() {
    return SessionEndApiKeys::kLocationId;
}
const std::map<std::string, int>& OtherFilePcpFrequencyModes() {
    return PcpFrequencyModes;
}
