// Every page function of the station's families called by a page of the web-application host
// through the real page-call path on headless Chromium: the value type the page gets is the one
// the page-function table gives, and every call that reaches the browser process runs its body.

#include <map>
#include <set>
#include <sstream>

#include "apps/Wardmere/Core/PageFunctionTable.h"
#include "apps/Wardmere/PageFunctions/ArgumentRules.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "tests/apps/Wardmere/StationOnChromium.h"

namespace station_chromium {

namespace {

constexpr PageFunctionFamily kFamilies[] = {
    PageFunctionFamily::Session,       PageFunctionFamily::MultiParty, PageFunctionFamily::Robot,
    PageFunctionFamily::AudioVideo,    PageFunctionFamily::Media,      PageFunctionFamily::Window,
    PageFunctionFamily::Configuration, PageFunctionFamily::Network,    PageFunctionFamily::Support};

// Functions whose class makes the page's value itself: the types a page may get in this state
// (a station that is not signed in, without SIP side or chat service), separated by blanks.
const std::map<std::string, std::string> kOwnValueTypes = {
    {"QXH_getEndpointFilter", "string"},
    {"QXH_getEndpointSortingPreference", "string"},
    {"QXH_getEndpointViewingPreference", "string"},
    {"QXH_setEndpointFilter", "null"},
    {"QXH_setEndpointSortingPreference", "null"},
    {"QXH_setEndpointViewingPreference", "null"},
    {"QXH_getTurnInfo", "object null"},
    {"QXH_getWebRtcProxyHost", "string"},
    {"QXH_IsResultCodeSuccessForQuellin", "boolean"},
    {"QXH_getSipPluriSenceInfo", "object null"},
    {"QXH_getRobotTypeFromHwSubtype", "string"},
    {"QXH_sendBoxZoomCommandToRobot", "boolean"},
    {"QXH_sendRobotHeadControl", "boolean"},
    {"QXH_shouldShowRobotDebugPage", "boolean"},
    {"QXH_getDefaultMuteState", "object"},
    {"QXH_getPreferredCameraName", "string"},
    {"QXH_updateVideoPosition", "null"},
    {"QXH_getMediaControlsVisibility", "object"},
    {"QXH_getDefaultThemeId", "object"},
    {"QXH_getMonitorDPIZoom", "number"},
    {"QXH_getNumberOfDisplays", "number"},
    {"QXH_isRendererMemoryUsageTooHigh", "boolean"},
    {"QXH_logJavaScriptError", "null"},
    {"QXH_measureBaseRendererMemoryUsage", "null"},
    {"QXH_readIniValue", "string"},
    {"QXH_getCefProxyUrls", "array"},
    {"QXH_getSaasHost", "string"},
    {"QXH_getSegmentKey", "string"},
    {"QXH_getAboutPageProperties", "string"},
    {"QXH_getBuildInformation", "string"},
    {"QXH_getZendeskUrl", "string null"},
};

// Ends the station: called once the replies of the others are reported.
constexpr const char* kCalledLast = "QXH_closeApp";

bool InFamilies(const PageFunctionRow& row) {
    for (PageFunctionFamily family : kFamilies)
        if (row.family == family) return true;
    return false;
}

// Arguments that pass the row's tests: false, 0, 0.0 and "" by type.
Json::Value ArgumentsFor(const PageFunctionRow& row) {
    Json::Value list(Json::arrayValue);
    for (const ArgumentRule& rule : ParseArgumentRules(row.arguments).rules) {
        switch (rule.type) {
            case 'b':
                list.append(false);
                break;
            case 'i':
                list.append(0);
                break;
            case 'd':
                list.append(0.5);
                break;
            default:
                list.append("");
                break;
        }
    }
    return list;
}

// The page's name for a value's type, as the page script reports it.
std::string TypeOf(CefRefPtr<CefV8Value> value) {
    if (!value || value->IsNull() || value->IsUndefined()) return "null";
    if (value->IsBool()) return "boolean";
    if (value->IsInt() || value->IsUInt() || value->IsDouble()) return "number";
    if (value->IsString()) return "string";
    if (value->IsArray()) return "array";
    return "object";
}

std::string ConvertedType(ReplyConversion conversion, const std::string& reply) {
    try {
        return TypeOf(ConvertReply(conversion, reply));
    } catch (const std::exception&) {
        return "throws";  // the page's call fails
    }
}

// What the page may get: the class's own types, nothing for a one-way call, else the table's
// conversion of a reply ("1" stands for any reply of its type).
std::set<std::string> ExpectedTypes(const PageFunctionRow& row) {
    if (auto own = kOwnValueTypes.find(row.name); own != kOwnValueTypes.end()) {
        std::set<std::string> types;
        std::istringstream words(own->second);
        for (std::string word; words >> word;) types.insert(word);
        return types;
    }
    if (row.mode == PageFunctionMode::Send) return {"null"};
    return {ConvertedType(row.answer, "1")};
}

// Runs once, in the main browser's page (a call may reload it; the identity-provider header
// page, which loads the same document, gets null from every function off its allow-list):
// every function but the last in table order, one report of the value types, then the last.
constexpr const char* kCallScript = R"(
(function () {
  if (sessionStorage.getItem('wmCallTable') || QXH_getActiveMonitorWidth() == null) return;
  sessionStorage.setItem('wmCallTable', '1');
  function typeOf(v) {
    return v === null || v === undefined ? 'null' : Array.isArray(v) ? 'array' : typeof v;
  }
  function call(row) {
    try { return typeOf(window[row[0]].apply(null, row[1])); }
    catch (e) { return 'throws'; }
  }
  var replies = {};
  window.stationCallTable.forEach(function (row) { replies[row[0]] = call(row); });
  fetch(window.stationObserver + '/report/replies', {
    method: 'POST', mode: 'no-cors', keepalive: true,
    body: JSON.stringify({instance: 'table', origin: location.origin, value: replies})
  }).finally(function () { call(window.stationCallLast); });
})();
)";

}  // namespace

TEST_F(StationOnChromium, EveryPageFunctionGivesThePageTheTablesValueType) {
    Json::Value table(Json::arrayValue);
    std::vector<const PageFunctionRow*> called;
    for (const PageFunctionRow& row : PageFunctionRows()) {
        if (!InFamilies(row) || row.mode == PageFunctionMode::Framework ||
            std::string(row.name) == kCalledLast)
            continue;
        Json::Value entry(Json::arrayValue);
        entry.append(row.name);
        entry.append(ArgumentsFor(row));
        table.append(entry);
        called.push_back(&row);
    }
    ASSERT_GT(called.size(), 150u);
    Json::Value last(Json::arrayValue);
    last.append(kCalledLast);
    last.append(Json::Value(Json::arrayValue));
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
        << "window.stationObserver = '" << observer.Origin() << "';\n"
        << "window.stationCallTable = " << Json::writeString(compact, table) << ";\n"
        << "window.stationCallLast = " << Json::writeString(compact, last) << ";\n"
        << kCallScript;

    auto station = StartStation();
    const auto replies = observer.WaitFor(
        [&](const FrontEndReport& r) { return r.kind == "replies" && r.origin == AppOrigin(); });
    ASSERT_TRUE(replies) << observer.Text() << Log();
    // The last call closes the station as the page's close button does.
    EXPECT_EQ(station_process::ExitCode(station->Wait()), 0) << Log();
    const std::string log = Log();

    for (const PageFunctionRow* row : called) {
        EXPECT_EQ(log.find(std::string(row->name) + " has no browser body"), std::string::npos)
            << row->name << " was dropped";
        const std::string got = replies->value[row->name].asString();
        EXPECT_TRUE(ExpectedTypes(*row).count(got))
            << row->name << " gave the page " << (got.empty() ? "no report" : got);
    }
    EXPECT_EQ(log.find(std::string(kCalledLast) + " has no browser body"), std::string::npos);
    EXPECT_EQ(station_process::CountOf(log, "renderer did not handle the message"), 0) << log;
}

}  // namespace station_chromium
