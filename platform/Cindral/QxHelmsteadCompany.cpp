#include "Cindral/QxHelmsteadConfig.h"

std::string QxHelmsteadConfig::GetCompanyUrl() {
    return "https://www.morvessa.com";
}

std::string QxHelmsteadConfig::GetCopywrite() {
    return "Copyright \xC2\xA9 Morvessa. All rights reserved.";
}
