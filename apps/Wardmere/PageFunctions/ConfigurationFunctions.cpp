/*
 * Reads INI values for the page directly in the renderer and tells it, from the browser side,
 * whether healthcare applications may open without a session. The INI read needs no message
 * between processes, while the second answer comes from the station configuration through a
 * registered body.
 */
#include "apps/Wardmere/PageFunctions/ConfigurationFunctions.h"

#include "Brisolt/IniUtils.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

CefRefPtr<CefV8Value> QXH_readIniValue::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    // The argument test comes first because the code below indexes arguments 0 to 3 without
    // checking the count.
    if (!TestArguments()) return nullptr;
    const auto arguments = GetArgumentsForRenderer();
    const int qxhIniType = arguments[0]->GetIntValue();
    std::filesystem::path file;
    // Handled before the range check, which would reject -1.
    if (qxhIniType == -1) {
        file = IniUtils::GetGenericIniPath();
    } else if (QxhVerify(qxhIniType >= 0 && qxhIniType < QXHIni::QXHINI_COUNT,
                         "IS_VALID_ENUM( QXHIni::QXHINI, qxhIniType)", __FILE__, __LINE__,
                         nullptr)) {
        file = IniUtils::IniFile::GetIniPath(qxhIniType);
    } else {
        // An unknown file number returns null instead of the caller's default text, which is used
        // only once a file has been chosen.
        return nullptr;
    }
    return CefV8Value::CreateString(page_functions::ReadIniText(
        file, arguments[1]->GetStringValue().ToString(), arguments[2]->GetStringValue().ToString(),
        arguments[3]->GetStringValue().ToString()));
}

namespace {
// Healthcare applications without a session only in the standard user interface (type 0).
void AllowSessionlessCaredeck(PageFunction& call) {
    call.Reply(g_stationConfig.getUserInterfaceType() == 0 ? "1" : "0");
}
}  // namespace

// The services go unused: the body reads only the global station configuration.
void AddConfigurationBrowserBodies(StationServices&) {
    AddBrowserBody("QXH_allowSessionlessCaredeck", &AllowSessionlessCaredeck);
}
