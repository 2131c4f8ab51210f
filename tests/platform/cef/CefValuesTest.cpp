// Values, JSON, URI decoding and command lines.

#include <gtest/gtest.h>

#include "cef/Cef.h"

TEST(CefValuesTest, WriteJsonFormsOfEachType) {
    auto dict = CefDictionaryValue::Create();
    // The keys go in unsorted, while the JSON is expected in alphabetical order.
    dict->SetString("protocol", "SIP");
    dict->SetInt("connectTime", 12);
    // A whole double is written as "2.0" so that it reads back as a double; the omit option below
    // shortens it to "2".
    dict->SetDouble("ratio", 2);
    dict->SetBool("isConnected", true);
    auto list = CefListValue::Create();
    list->SetString(0, "a\"b\\c\n");
    list->SetNull(1);
    dict->SetList("items", list);
    auto value = CefValue::Create();
    value->SetDictionary(dict);
    EXPECT_EQ(
        CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString(),
        R"({"connectTime":12,"isConnected":true,"items":["a\"b\\c\n",null],"protocol":"SIP","ratio":2.0})");
    EXPECT_TRUE(CefWriteJSON(value, JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION)
                    .ToString()
                    .ends_with("\"ratio\":2}"));

    auto parsed = CefParseJSON(R"({"a":[1,2.5,"x",true,null]})", JSON_PARSER_RFC);
    ASSERT_TRUE(parsed);
    auto a = parsed->GetDictionary()->GetList("a");
    EXPECT_EQ(a->GetInt(0), 1);
    EXPECT_EQ(a->GetType(1), VTYPE_DOUBLE);
    EXPECT_EQ(a->GetString(2).ToString(), "x");
    EXPECT_FALSE(CefParseJSON("{bad", JSON_PARSER_RFC));
}

TEST(CefValuesTest, TypedGettersAreStrict) {
    auto list = CefListValue::Create();
    list->SetDouble(0, 3.9);
    list->SetInt(1, 4);
    // A double is not truncated to an integer: 3.9 gives 0, not 3. The other way round, the
    // integer 4 widens to 4.0.
    EXPECT_EQ(list->GetInt(0), 0);
    EXPECT_EQ(list->GetDouble(1), 4.0);
    EXPECT_TRUE(list->GetString(1).empty());
    // Index 5 lies past the end of a two-item list and yields an invalid type instead of an error.
    EXPECT_EQ(list->GetType(5), VTYPE_INVALID);
    list->SetBool(3, true);  // grows with nulls
    EXPECT_EQ(list->GetType(2), VTYPE_NULL);

    auto number = CefV8Value::CreateDouble(2.5);
    EXPECT_EQ(number->GetIntValue(), 0);
    // A non-negative integer counts as unsigned too.
    EXPECT_TRUE(CefV8Value::CreateInt(5)->IsUInt());
    EXPECT_FALSE(CefV8Value::CreateInt(-5)->IsUInt());
    EXPECT_TRUE(CefV8Value::CreateUndefined()->GetStringValue().empty());
    auto object = CefV8Value::CreateObject(nullptr, nullptr);
    EXPECT_TRUE(object->SetValue("role", CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_READONLY));
    // The read-only attribute from the first write blocks the second, and the value stays 1.
    EXPECT_FALSE(object->SetValue("role", CefV8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_NONE));
    EXPECT_EQ(object->GetValue("role")->GetIntValue(), 1);
    EXPECT_TRUE(object->GetValue("absent")->IsUndefined());
}

TEST(CefValuesTest, UriDecodeFollowsItsRules) {
    struct Case {
        const char* in;
        cef_uri_unescape_rule_t rules;
        const char* out;
    };
    // Normal rules turn "%41" into "A" but leave the encoded colon and backslash, which need rules
    // of their own. In the fifth case the UTF-8 pair is decoded, the encoded newline stays, and
    // the incomplete "%2" is copied unchanged.
    const Case cases[] = {
        {"C%3A%5Cmedia%5Ca%41.webm", UU_NORMAL, "C%3A%5Cmedia%5CaA.webm"},
        {"C%3A%5Cmedia%5Ca%41.webm",
         UU_NORMAL | UU_PATH_SEPARATORS | UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS,
         "C:\\media\\aA.webm"},
        {"a%20b+c", UU_NORMAL, "a%20b+c"},
        {"a%20b+c", UU_NORMAL | UU_SPACES | UU_REPLACE_PLUS_WITH_SPACE, "a b c"},
        {"%C3%A9%0A%2", UU_NORMAL, "\xC3\xA9%0A%2"},
        {"%41", UU_NONE, "%41"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CefURIDecode(c.in, false, c.rules).ToString(), c.out) << c.in;
}

TEST(CefValuesTest, CommandLineSwitchesAndArguments) {
    auto line = CefCommandLine::CreateCommandLine();
    // "-user" is a switch even with one dash, but a value needs "=", so "John Doe" becomes an
    // argument. The bare "--" ends the switches and is not itself an argument.
    line->InitFromString(
        R"("C:\Program Files\W.exe" --type=renderer -user "John Doe" --lang=en -- --notaswitch)");
    EXPECT_EQ(line->GetProgram().ToString(), "C:\\Program Files\\W.exe");
    // Switch names match regardless of case.
    EXPECT_EQ(line->GetSwitchValue("TYPE").ToString(), "renderer");
    EXPECT_TRUE(line->HasSwitch("user"));
    CefCommandLine::ArgumentList args;
    line->GetArguments(args);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].ToString(), "John Doe");
    EXPECT_EQ(args[1].ToString(), "--notaswitch");
}
