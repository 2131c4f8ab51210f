// The page-function table and what comes from it: registration, the argument rules, the
// reply conversions, the multi-party reply, and the packed heap records.

#include <gtest/gtest.h>

#include <cstddef>
#include <set>

#include "Anvelle/LogCapture.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "apps/Wardmere/Core/PageFunctionTable.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/PageFunctions/ArgumentRules.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/MediaFunctions.h"
#include "apps/Wardmere/PageFunctions/QXH_getSipPluriSenceInfoBase.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

namespace {

// Registers everything as the station does, then checks the factory from three sides: the number
// of names, the name each created object reports, and equality with the list that the binder uses
// to put functions on the window.
TEST(PageFunctionRegistration, FactoryHoldsExactlyTheTwoHundredNamesEachNamedAsItsKey) {
    // The factory map is shared by the whole process, so what an earlier test left is removed
    // before counting, and the map is emptied again at the end.
    QXHFunctionFactory::map.clear();
    station_composition::RegisterPageFunctions(theApp);
    ASSERT_EQ(QXHFunctionFactory::map.size(), 200u);
    std::vector<std::string> keys;
    for (const auto& [name, creator] : QXHFunctionFactory::map) {
        keys.push_back(name);
        // The creator hands over a raw pointer that the caller must delete; the unique_ptr does so
        // even when an assertion leaves the test early.
        std::unique_ptr<QXH_Function> function(creator());
        ASSERT_TRUE(function) << name;
        EXPECT_EQ(function->GetName(), name);  // no "class " prefix, no mangling
    }
    // The binder's list is the same set, in the same (byte) order.
    EXPECT_EQ(keys, PageFunctionNames());
    // The keys are matched exactly, with their letter case and odd spellings, since the page calls
    // the functions by these names.
    for (const char* name :
         {"QXH_strokeShowImagesNext", "QXH_EventSource", "QXH_isJoiningPermisionRequired",
          "QXH_IsResultCodeSuccessForQuellin", "QXH_onVideoInputSecondary"})
        EXPECT_EQ(QXHFunctionFactory::map.count(name), 1u) << name;

    // The name-only subclass is its base's kind but carries its own name.
    std::unique_ptr<QXH_Function> next(QXHFunctionFactory::createQXHFunction(
        "QXH_strokeShowImagesNext", std::vector<std::string>{}));
    // The cast shows that the object inherits the base's behaviour, while GetName must still give
    // the derived name.
    EXPECT_NE(dynamic_cast<QXH_strokeShowImages*>(next.get()), nullptr);
    EXPECT_EQ(next->GetName(), "QXH_strokeShowImagesNext");

    // An unknown name gives a null pointer and no exception, so callers have to test the result.
    EXPECT_EQ(
        QXHFunctionFactory::createQXHFunction("QXH_noSuchFunction", std::vector<std::string>{}),
        nullptr);
    QXHFunctionFactory::map.clear();
    ClearBrowserBodies();
}

// Walks all rows once, checking that the argument rules parse and that mode, own class and
// conversion fit together. The four counts add up to the 200 names: 19 + 1 + 56 + 124. A row added
// or moved to another mode must be reflected here.
TEST(PageFunctionTable, RowsAreWellFormedAndCountedByMode) {
    std::map<PageFunctionMode, int> byMode;
    for (const PageFunctionRow& row : PageFunctionRows()) {
        ++byMode[row.mode];
        EXPECT_NO_THROW(ParseArgumentRules(row.arguments)) << row.name;
        // A table-driven body needs a conversion the table can do.
        if (!row.ownClass) {
            // Own leaves the conversion to a class, so a row without its own class may not use it.
            EXPECT_NE(row.answer, ReplyConversion::Own) << row.name;
        }
        // A Local row is not served by the table-driven body, so it needs a class of its own.
        if (row.mode == PageFunctionMode::Local) {
            EXPECT_TRUE(row.ownClass) << row.name;
        }
    }
    EXPECT_EQ(byMode[PageFunctionMode::Local], 19);
    EXPECT_EQ(byMode[PageFunctionMode::Framework], 1);
    EXPECT_EQ(byMode[PageFunctionMode::Wait], 56);
    EXPECT_EQ(byMode[PageFunctionMode::Send], 124);
}

TEST(PageFunctionTable, BrowserBodiesAreOnlyAcceptedForTableNames) {
    LogCapture log;
    auto body = [](PageFunction&) {};
    // The name lacks one letter on purpose: a misspelt name is refused and logged at registration,
    // where otherwise the body would sit under a name that nobody calls.
    EXPECT_FALSE(AddBrowserBody("QXH_getDisplayNme", body));
    EXPECT_TRUE(log.Contains("no browser body can be added for QXH_getDisplayNme"));
    EXPECT_TRUE(AddBrowserBody("QXH_getDisplayName", body));
    EXPECT_NE(FindBrowserBody("QXH_getDisplayName"), nullptr);
    ClearBrowserBodies();
    EXPECT_EQ(FindBrowserBody("QXH_getDisplayName"), nullptr);
}

// Exists to create a function value, which the "not a function" test must refuse; its Execute has
// nothing to do.
class NoOpHandler : public CefV8Handler {
public:
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                 CefRefPtr<CefV8Value>&, CefString&) override {
        return true;
    }
    IMPLEMENT_REFCOUNTING(NoOpHandler);
};

// A rule text is read in pairs, a test and a type: n refuses functions, t demands the real type, -
// tests nothing. The argument count must match the number of pairs, unless a leading + makes that
// number a minimum. So "+nb-b-d" has three pairs: four arguments pass, two fail, and a function in
// first place fails. An empty text accepts whatever is passed.
TEST(ArgumentRules, TestsCountAndTypesAsTheTableSays) {
    auto fn = CefV8Value::CreateFunction("f", new NoOpHandler());
    auto s = CefV8Value::CreateString("x");
    auto i = CefV8Value::CreateInt(3);
    auto b = CefV8Value::CreateBool(true);
    auto u = CefV8Value::CreateUndefined();
    struct Case {
        const char* argRules;
        std::vector<CefRefPtr<CefV8Value>> args;
        bool pass;
    } cases[] = {
        {"", {}, true},
        {"", {fn, s}, true},  // reads nothing, tests nothing
        {"nb", {u}, true},    // not a function: undefined passes
        {"nb", {s}, true},
        {"nb", {fn}, false},
        {"nb", {b, b}, false},  // one too many
        {"nb", {}, false},
        {"tb", {s}, false},  // real type test
        {"tits", {i, s}, true},
        {"tits", {s, s}, false},
        {"-i-b", {fn, fn}, true},  // no test
        {"+-s", {}, false},        // at least one
        {"+-s", {s, i, b}, true},
        {"+nb-b-d", {b, b, i, b}, true},
        {"+nb-b-d", {fn, b, i}, false},
        {"+nb-b-d", {b, b}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArgumentsPass(ParseArgumentRules(c.argRules), c.args), c.pass) << c.argRules;

    // "n" and "+" end before a pair is complete, while "xb" has an unknown test and "nq" an
    // unknown type; such texts throw and do not pass as empty rules.
    for (const char* bad : {"n", "xb", "nq", "+", "!"})
        EXPECT_THROW(ParseArgumentRules(bad), std::invalid_argument) << bad;

    // The pairs are nb, ni, ti and ns, one list item each. The type letter decides the type of the
    // item, so the text in first place becomes a bool.
    auto list = BuildArgumentList(ParseArgumentRules("nbnitins"), {s, i, i, s});
    ASSERT_EQ(list->GetSize(), 4u);
    EXPECT_EQ(list->GetType(0), VTYPE_BOOL);
    EXPECT_FALSE(list->GetBool(0));  // a text read as a bool, as the engine reads it
    EXPECT_EQ(list->GetInt(1), 3);
    EXPECT_EQ(list->GetType(2), VTYPE_INT);
    EXPECT_EQ(list->GetString(3).ToString(), "x");
    // Without pairs there is no list at all: null, not an empty list.
    EXPECT_EQ(BuildArgumentList(ParseArgumentRules(""), {s}), nullptr);
}

TEST(ReplyConversion, BooleansAndNumbersFollowTheirExactRules) {
    // The Exact kinds compare the whole reply, so "01" and "true " are false. The Number kinds
    // read a leading integer, so "1abc" and " +1" count as 1. NumberIsOne and NumberNotOne are not
    // opposites: both answer false to an empty reply. The strings with a NUL need an explicit
    // length, or the literal would end at the NUL.
    struct Case {
        ReplyConversion conversion;
        std::string reply;
        bool expected;
    } cases[] = {
        {ReplyConversion::ExactOne, "1", true},
        {ReplyConversion::ExactOne, "0", false},
        {ReplyConversion::ExactOne, "", false},
        {ReplyConversion::ExactOne, "true", false},
        {ReplyConversion::ExactOne, "01", false},
        {ReplyConversion::ExactOne, std::string("1\0", 2), false},
        {ReplyConversion::NulExactOne, std::string("1\0x", 3), true},
        {ReplyConversion::ExactTrue, "true", true},
        {ReplyConversion::ExactTrue, "True", false},
        {ReplyConversion::ExactTrue, "1", false},
        {ReplyConversion::ExactTrue, "true ", false},
        {ReplyConversion::NumberIsOne, "1abc", true},
        {ReplyConversion::NumberIsOne, " +1", true},
        {ReplyConversion::NumberIsOne, "2", false},
        {ReplyConversion::NumberIsOne, "", false},
        {ReplyConversion::NumberNotOne, "1", false},
        {ReplyConversion::NumberNotOne, "0", true},
        {ReplyConversion::NumberNotOne, "4", true},
        {ReplyConversion::NumberNotOne, "", false},
    };
    for (const Case& c : cases) {
        auto value = ConvertReply(c.conversion, c.reply);
        ASSERT_TRUE(value && value->IsBool()) << c.reply;
        EXPECT_EQ(value->GetBoolValue(), c.expected)
            << static_cast<int>(c.conversion) << " '" << c.reply << "'";
    }
    // Digits are read up to the first other character, so the tail "abc" is dropped.
    EXPECT_EQ(ConvertReply(ReplyConversion::Integer, "1234abc")->GetIntValue(), 1234);
    EXPECT_EQ(ConvertReply(ReplyConversion::TextUpToNul, std::string("ab\0cd", 5))
                  ->GetStringValue()
                  .ToString(),
              "ab");
    EXPECT_EQ(ConvertReply(ReplyConversion::Text, "{}")->GetStringValue().ToString(), "{}");
    // A reply without a number, or out of range, fails the call.
    EXPECT_THROW(ConvertReply(ReplyConversion::NumberIsOne, "abc"), std::invalid_argument);
    // This number does not fit a 32-bit int; the conversion throws and does not wrap or clamp.
    EXPECT_THROW(ConvertReply(ReplyConversion::Integer, "99999999999"), std::out_of_range);
    EXPECT_EQ(ConvertReply(ReplyConversion::None, "1"), nullptr);
}

TEST(ReplyConversion, JsonObjectKeepsWhatParsedAndLogsTheRest) {
    LogCapture log;
    // A member missing from valid JSON still sets the property, with the type's default, here
    // false.
    auto mute =
        ObjectFromJsonReply("{}", JsonMemberType::Bool, {{"defaultVideoMute", "defaultVideoMute"}});
    ASSERT_TRUE(mute->HasValue("defaultVideoMute"));
    EXPECT_FALSE(mute->GetValue("defaultVideoMute")->GetBoolValue());

    // Each pair is the page's property name followed by the JSON member it is read from. With Int
    // as the type, a JSON true becomes 1.
    auto theme =
        ObjectFromJsonReply(R"({"uiType":3,"isAlternativeInterface":true})", JsonMemberType::Int,
                            {{"themeId", "uiType"}, {"themeVariantId", "isAlternativeInterface"}});
    EXPECT_EQ(theme->GetValue("themeId")->GetIntValue(), 3);
    EXPECT_EQ(theme->GetValue("themeVariantId")->GetIntValue(), 1);

    auto broken = ObjectFromJsonReply("not json", JsonMemberType::Bool, {{"a", "a"}});
    EXPECT_FALSE(broken->HasValue("a"));
    EXPECT_TRUE(log.Contains("ERROR: Unable to parse JSON:"));

    // Members are converted in the order given: "a" is set before the text in "b" fails as a bool,
    // and what was set stays.
    auto partial = ObjectFromJsonReply(R"({"a":true,"b":"text"})", JsonMemberType::Bool,
                                       {{"a", "a"}, {"b", "b"}});
    EXPECT_TRUE(partial->HasValue("a"));
    EXPECT_FALSE(partial->HasValue("b"));
    EXPECT_TRUE(log.Contains("ERROR: JSON exception thrown while trying to parse message:"));
}

TEST(MultiPartyReply, SevenFieldsGiveAReadOnlyObjectOtherwiseNoPropertiesOrNull) {
    LogCapture log;
    auto info = QXH_getSipPluriSenceInfoBase::ObjectFromReply("1,s,t,k,0,2,3");
    ASSERT_TRUE(info->IsObject());
    EXPECT_EQ(info->GetValue("role")->GetIntValue(), 1);
    EXPECT_EQ(info->GetValue("sessionId")->GetStringValue().ToString(), "s");
    EXPECT_EQ(info->GetValue("token")->GetStringValue().ToString(), "t");
    EXPECT_EQ(info->GetValue("key")->GetStringValue().ToString(), "k");
    EXPECT_EQ(info->GetValue("privacy")->GetIntValue(), 0);
    EXPECT_EQ(info->GetValue("mediaTransport")->GetIntValue(), 2);
    EXPECT_EQ(info->GetValue("mediaMode")->GetIntValue(), 3);
    // The assignment is ignored without an exception, so role still reads 1 below.
    info->SetValue("role", CefV8Value::CreateInt(9),
                   V8_PROPERTY_ATTRIBUTE_NONE);  // the page assigns
    EXPECT_EQ(info->GetValue("role")->GetIntValue(), 1);

    PluriSenceSessionInfo record;
    record.role = 2;
    record.sessionId = "S";
    // The reply is joined by commas without escaping, so the comma in this token makes eight
    // fields where seven are expected. The reader then returns an object without properties, since
    // it cannot tell which field is which.
    record.token = "to,ken";
    record.key = "K";
    const std::string reply = QXH_getSipPluriSenceInfoBase::FormatReply(&record);
    EXPECT_EQ(reply, "2,S,to,ken,K,0,0,0");
    auto shifted = QXH_getSipPluriSenceInfoBase::ObjectFromReply(reply);
    ASSERT_TRUE(shifted->IsObject());
    EXPECT_FALSE(shifted->HasValue("role"));
    EXPECT_TRUE(log.Contains("fields.size() == NUM_EXPECTED_FIELDS"));

    // No record becomes an empty reply, and that becomes null for the page; this differs from the
    // empty object for a wrong field count.
    EXPECT_EQ(QXH_getSipPluriSenceInfoBase::FormatReply(nullptr), "");
    EXPECT_TRUE(QXH_getSipPluriSenceInfoBase::ObjectFromReply("")->IsNull());
    EXPECT_THROW(QXH_getSipPluriSenceInfoBase::ObjectFromReply("x,s,t,k,0,2,3"),
                 std::invalid_argument);
}

// One flag byte, eight 4-byte values and an 8-byte zoom factor: 1 + 32 + 8 = 41. Without packing,
// firstLeft would be aligned to offset 4 and every later offset would shift.
TEST(PageRequests, FarrowbyStartupRequestIsPackedAsSpecified) {
    EXPECT_EQ(sizeof(FarrowbyStartupRequest), 41u);
    EXPECT_EQ(offsetof(FarrowbyStartupRequest, flag), 0u);
    EXPECT_EQ(offsetof(FarrowbyStartupRequest, firstLeft), 1u);
    EXPECT_EQ(offsetof(FarrowbyStartupRequest, firstBottom), 13u);
    EXPECT_EQ(offsetof(FarrowbyStartupRequest, secondLeft), 17u);
    EXPECT_EQ(offsetof(FarrowbyStartupRequest, secondBottom), 29u);
    EXPECT_EQ(offsetof(FarrowbyStartupRequest, zoomFactor), 33u);
}

}  // namespace
