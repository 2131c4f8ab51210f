/*
 * Implements a tree of reference-counted values and its conversion to and from JSON text. A
 * CefValue holds one scalar, binary, list or dictionary, and the two containers hold CefValues in
 * turn, so copying, comparing and writing all recurse through CefValue. Storing a container or a
 * value shares the reference; Copy is what makes an independent tree. The containers keep one
 * invariant that everything else leans on: an item in them is never a null reference. For JSON,
 * CefWriteJSON walks the tree with JsonWriter, while CefParseJSON lets jsoncpp parse the text and
 * FromJson rebuild it as CefValues.
 */
#include "cef/CefValues.h"

#include <json/json.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "Anvelle/Logger.h"

// ---- CefBinaryValue -------------------------------------------------------------------------
CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, size_t size) {
    // A null pointer or zero size still yields an object, just an empty one, so callers get no
    // null reference from here. The bytes are copied, and the caller's buffer may go away
    // afterwards.
    CefRefPtr<CefBinaryValue> value = new CefBinaryValue();
    if (data && size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        value->m_data.assign(bytes, bytes + size);
    }
    return value;
}

size_t CefBinaryValue::GetData(void* buffer, size_t bufferSize, size_t dataOffset) {
    // The offset must be ruled out before the subtraction below, which is unsigned and would wrap
    // for an offset past the end. An offset equal to the size also returns 0, so a loop reading in
    // chunks ends there.
    if (!buffer || dataOffset >= m_data.size()) return 0;
    // With 10 bytes held, offset 8 and a buffer of 4, min(4, 2) copies the last 2 bytes and
    // returns 2.
    const size_t n = std::min(bufferSize, m_data.size() - dataOffset);
    std::memcpy(buffer, m_data.data() + dataOffset, n);
    return n;
}

// ---- CefValue -------------------------------------------------------------------------------
CefRefPtr<CefValue> CefValue::Create() {
    return new CefValue();
}

// Every setter goes through here first, so just the field that matches m_type carries data and a
// value that changes type drops its reference to the old binary, dictionary or list.
void CefValue::Reset(CefValueType type) {
    m_type = type;
    m_bool = false;
    m_int = 0;
    m_double = 0;
    m_string.clear();
    m_binary = nullptr;
    m_dictionary = nullptr;
    m_list = nullptr;
}

// The one getter that converts: an int 7 reads as 7.0. It matters for parsed JSON, where a number
// written without a fraction arrives as VTYPE_INT even if the reader expects a double. Other types
// give 0.
double CefValue::GetDouble() {
    if (m_type == VTYPE_DOUBLE) return m_double;
    if (m_type == VTYPE_INT) return m_int;
    return 0;
}

// Returns the held object itself, not a copy, or null for another type; the same goes for the
// dictionary and list getters, through which a caller can change this value's contents.
CefRefPtr<CefBinaryValue> CefValue::GetBinary() {
    return m_type == VTYPE_BINARY ? m_binary : nullptr;
}
CefRefPtr<CefDictionaryValue> CefValue::GetDictionary() {
    return m_type == VTYPE_DICTIONARY ? m_dictionary : nullptr;
}
CefRefPtr<CefListValue> CefValue::GetList() {
    return m_type == VTYPE_LIST ? m_list : nullptr;
}

bool CefValue::SetNull() {
    Reset(VTYPE_NULL);
    return true;
}
bool CefValue::SetBool(bool value) {
    Reset(VTYPE_BOOL);
    m_bool = value;
    return true;
}
bool CefValue::SetInt(int value) {
    Reset(VTYPE_INT);
    m_int = value;
    return true;
}
bool CefValue::SetDouble(double value) {
    Reset(VTYPE_DOUBLE);
    m_double = value;
    return true;
}
bool CefValue::SetString(const CefString& value) {
    Reset(VTYPE_STRING);
    m_string = value.ToString();
    return true;
}
// Null is refused before Reset, so a failed call leaves the old content in place. The parameter is
// a reference of its own, which keeps the object alive through Reset even if it is the one already
// held here. SetDictionary and SetList work the same way.
bool CefValue::SetBinary(CefRefPtr<CefBinaryValue> value) {
    if (!value) return false;
    Reset(VTYPE_BINARY);
    m_binary = value;
    return true;
}
bool CefValue::SetDictionary(CefRefPtr<CefDictionaryValue> value) {
    if (!value) return false;
    Reset(VTYPE_DICTIONARY);
    m_dictionary = value;
    return true;
}
bool CefValue::SetList(CefRefPtr<CefListValue> value) {
    if (!value) return false;
    Reset(VTYPE_LIST);
    m_list = value;
    return true;
}

// Deep copy: nested binaries, dictionaries and lists are copied as well, so changes to the copy do
// not reach the original.
CefRefPtr<CefValue> CefValue::Copy() {
    CefRefPtr<CefValue> copy = Create();
    switch (m_type) {
        case VTYPE_BOOL:
            copy->SetBool(m_bool);
            break;
        case VTYPE_INT:
            copy->SetInt(m_int);
            break;
        case VTYPE_DOUBLE:
            copy->SetDouble(m_double);
            break;
        case VTYPE_STRING:
            copy->SetString(m_string);
            break;
        case VTYPE_BINARY:
            // Dereferenced without a check because the setters refuse null: when m_type names a
            // binary, dictionary or list, the matching reference is set.
            copy->SetBinary(m_binary->Copy());
            break;
        case VTYPE_DICTIONARY:
            copy->SetDictionary(m_dictionary->Copy());
            break;
        case VTYPE_LIST:
            copy->SetList(m_list->Copy());
            break;
        // Null needs no work, as Create already returns a null value.
        default:
            break;
    }
    return copy;
}

bool CefValue::IsEqual(CefRefPtr<CefValue> that) {
    if (!that || that->m_type != m_type) return false;
    switch (m_type) {
        case VTYPE_BOOL:
            return m_bool == that->m_bool;
        case VTYPE_INT:
            return m_int == that->m_int;
        case VTYPE_DOUBLE:
            return m_double == that->m_double;
        case VTYPE_STRING:
            return m_string == that->m_string;
        case VTYPE_BINARY:
            return m_binary->IsEqual(that->m_binary);
        case VTYPE_DICTIONARY:
            return m_dictionary->IsEqual(that->m_dictionary);
        case VTYPE_LIST:
            return m_list->IsEqual(that->m_list);
        default:
            return true;
    }
}

// ---- CefListValue ---------------------------------------------------------------------------
CefRefPtr<CefListValue> CefListValue::Create() {
    return new CefListValue();
}

// Copies item by item in order; each item goes through CefValue::Copy, so nested containers are
// duplicated too.
CefRefPtr<CefListValue> CefListValue::Copy() {
    CefRefPtr<CefListValue> copy = Create();
    for (auto& item : m_items) copy->m_items.push_back(item->Copy());
    return copy;
}

bool CefListValue::IsEqual(CefRefPtr<CefListValue> that) {
    // Equal sizes are checked first so that the loop can index both lists with the same i.
    if (!that || that->m_items.size() != m_items.size()) return false;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i]->IsEqual(that->m_items[i])) return false;
    return true;
}

// Grows with real null values, since the getters dereference any item within range; resizing a
// vector of references upwards would fill it with null pointers. After the loop the resize can
// only shrink the list or leave it as it is.
bool CefListValue::SetSize(size_t size) {
    while (m_items.size() < size) m_items.push_back(CefValue::Create());
    m_items.resize(size);
    return true;
}
bool CefListValue::Clear() {
    m_items.clear();
    return true;
}
// Later items move down by one, so a caller removing several indexes should go from the highest to
// the lowest.
bool CefListValue::Remove(size_t index) {
    if (index >= m_items.size()) return false;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}
// VTYPE_INVALID means there is no such index, whereas an item that exists but holds null gives
// VTYPE_NULL.
CefValueType CefListValue::GetType(size_t index) {
    return index < m_items.size() ? m_items[index]->GetType() : VTYPE_INVALID;
}
// Hands out the stored item itself: setting a new content on it changes the list.
CefRefPtr<CefValue> CefListValue::GetValue(size_t index) {
    return index < m_items.size() ? m_items[index] : nullptr;
}
// An index past the end and an item of another type give the same default, here and in the typed
// getters below; GetType tells the two apart.
bool CefListValue::GetBool(size_t i) {
    return i < m_items.size() && m_items[i]->GetBool();
}
int CefListValue::GetInt(size_t i) {
    return i < m_items.size() ? m_items[i]->GetInt() : 0;
}
double CefListValue::GetDouble(size_t i) {
    return i < m_items.size() ? m_items[i]->GetDouble() : 0;
}
CefString CefListValue::GetString(size_t i) {
    return i < m_items.size() ? m_items[i]->GetString() : CefString();
}
CefRefPtr<CefBinaryValue> CefListValue::GetBinary(size_t i) {
    return i < m_items.size() ? m_items[i]->GetBinary() : nullptr;
}
CefRefPtr<CefDictionaryValue> CefListValue::GetDictionary(size_t i) {
    return i < m_items.size() ? m_items[i]->GetDictionary() : nullptr;
}
CefRefPtr<CefListValue> CefListValue::GetList(size_t i) {
    return i < m_items.size() ? m_items[i]->GetList() : nullptr;
}

// Makes room for the typed setters. It installs a new CefValue instead of changing the old one, so
// a reference got earlier from GetValue keeps its old content and is no longer part of the list.
// In a list of 2 items, Slot(4) grows it to 5: items 2 and 3 are null, and item 4 is the returned
// value, to be filled by the caller.
CefRefPtr<CefValue> CefListValue::Slot(size_t index) {
    if (index >= m_items.size()) SetSize(index + 1);
    m_items[index] = CefValue::Create();
    return m_items[index];
}
// Stores the given reference, not a copy, so later changes through the caller's reference show in
// the list. Null is refused to keep the items non-null.
bool CefListValue::SetValue(size_t index, CefRefPtr<CefValue> value) {
    if (!value) return false;
    if (index >= m_items.size()) SetSize(index + 1);
    m_items[index] = value;
    return true;
}
bool CefListValue::SetNull(size_t i) {
    return Slot(i)->SetNull();
}
bool CefListValue::SetBool(size_t i, bool v) {
    return Slot(i)->SetBool(v);
}
bool CefListValue::SetInt(size_t i, int v) {
    return Slot(i)->SetInt(v);
}
bool CefListValue::SetDouble(size_t i, double v) {
    return Slot(i)->SetDouble(v);
}
bool CefListValue::SetString(size_t i, const CefString& v) {
    return Slot(i)->SetString(v);
}
bool CefListValue::SetBinary(size_t i, CefRefPtr<CefBinaryValue> v) {
    // Testing v before calling Slot matters: Slot would already have grown the list or replaced
    // the item with null by the time the inner setter refused. The same order holds for
    // dictionaries and lists.
    return v && Slot(i)->SetBinary(v);
}
bool CefListValue::SetDictionary(size_t i, CefRefPtr<CefDictionaryValue> v) {
    return v && Slot(i)->SetDictionary(v);
}
bool CefListValue::SetList(size_t i, CefRefPtr<CefListValue> v) {
    return v && Slot(i)->SetList(v);
}

// ---- CefDictionaryValue ---------------------------------------------------------------------
CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
    return new CefDictionaryValue();
}

// Deep copy that can leave out empty dictionaries and lists. The test covers this dictionary's own
// entries; deeper levels are copied through CefValue::Copy, which uses the default of false. So
// {"a":{},"b":{"c":{}}} becomes {"b":{"c":{}}}.
CefRefPtr<CefDictionaryValue> CefDictionaryValue::Copy(bool excludeEmptyChildren) {
    CefRefPtr<CefDictionaryValue> copy = Create();
    for (auto& [key, value] : m_items) {
        if (excludeEmptyChildren) {
            if (value->GetType() == VTYPE_DICTIONARY && value->GetDictionary()->GetSize() == 0)
                continue;
            if (value->GetType() == VTYPE_LIST && value->GetList()->GetSize() == 0) continue;
        }
        copy->m_items[key] = value->Copy();
    }
    return copy;
}

bool CefDictionaryValue::IsEqual(CefRefPtr<CefDictionaryValue> that) {
    // With equal sizes, finding each of this dictionary's keys in the other proves that both have
    // the same keys, so no second pass the other way is needed.
    if (!that || that->m_items.size() != m_items.size()) return false;
    for (auto& [key, value] : m_items) {
        auto it = that->m_items.find(key);
        if (it == that->m_items.end() || !value->IsEqual(it->second)) return false;
    }
    return true;
}

bool CefDictionaryValue::Clear() {
    m_items.clear();
    return true;
}
// Replaces what the caller's vector held. The order is that of the std::map, by byte value, so "B"
// comes before "a".
bool CefDictionaryValue::GetKeys(KeyList& keys) {
    keys.clear();
    for (auto& entry : m_items) keys.emplace_back(entry.first);
    return true;
}
bool CefDictionaryValue::Remove(const CefString& key) {
    // False when the key was not there.
    return m_items.erase(key.ToString()) > 0;
}
CefRefPtr<CefValue> CefDictionaryValue::GetValue(const CefString& key) {
    // Uses find rather than operator[], which would insert a null reference for a missing key and
    // break the non-null rule. The typed getters below build on this and give their default when
    // it returns null.
    auto it = m_items.find(key.ToString());
    return it == m_items.end() ? nullptr : it->second;
}
CefValueType CefDictionaryValue::GetType(const CefString& key) {
    auto v = GetValue(key);
    return v ? v->GetType() : VTYPE_INVALID;
}
bool CefDictionaryValue::GetBool(const CefString& k) {
    auto v = GetValue(k);
    return v && v->GetBool();
}
int CefDictionaryValue::GetInt(const CefString& k) {
    auto v = GetValue(k);
    return v ? v->GetInt() : 0;
}
double CefDictionaryValue::GetDouble(const CefString& k) {
    auto v = GetValue(k);
    return v ? v->GetDouble() : 0;
}
CefString CefDictionaryValue::GetString(const CefString& k) {
    auto v = GetValue(k);
    return v ? v->GetString() : CefString();
}
CefRefPtr<CefBinaryValue> CefDictionaryValue::GetBinary(const CefString& k) {
    auto v = GetValue(k);
    return v ? v->GetBinary() : nullptr;
}
CefRefPtr<CefDictionaryValue> CefDictionaryValue::GetDictionary(const CefString& k) {
    auto v = GetValue(k);
    return v ? v->GetDictionary() : nullptr;
}
CefRefPtr<CefListValue> CefDictionaryValue::GetList(const CefString& k) {
    auto v = GetValue(k);
    return v ? v->GetList() : nullptr;
}

// Inserts the key or replaces its value with a fresh one, which the typed setters then fill. As in
// the list, a reference got earlier for this key is detached and keeps its old content.
CefRefPtr<CefValue> CefDictionaryValue::Slot(const CefString& key) {
    auto value = CefValue::Create();
    m_items[key.ToString()] = value;
    return value;
}
// Shares the caller's value, so one CefValue can sit under several keys or in several containers,
// and a change to it shows in all of them.
bool CefDictionaryValue::SetValue(const CefString& key, CefRefPtr<CefValue> value) {
    if (!value) return false;
    m_items[key.ToString()] = value;
    return true;
}
bool CefDictionaryValue::SetNull(const CefString& k) {
    return Slot(k)->SetNull();
}
bool CefDictionaryValue::SetBool(const CefString& k, bool v) {
    return Slot(k)->SetBool(v);
}
bool CefDictionaryValue::SetInt(const CefString& k, int v) {
    return Slot(k)->SetInt(v);
}
bool CefDictionaryValue::SetDouble(const CefString& k, double v) {
    return Slot(k)->SetDouble(v);
}
bool CefDictionaryValue::SetString(const CefString& k, const CefString& v) {
    return Slot(k)->SetString(v);
}
bool CefDictionaryValue::SetBinary(const CefString& k, CefRefPtr<CefBinaryValue> v) {
    // Null is refused before Slot runs, so the key is neither added nor overwritten by a failed
    // call.
    return v && Slot(k)->SetBinary(v);
}
bool CefDictionaryValue::SetDictionary(const CefString& k, CefRefPtr<CefDictionaryValue> v) {
    return v && Slot(k)->SetDictionary(v);
}
bool CefDictionaryValue::SetList(const CefString& k, CefRefPtr<CefListValue> v) {
    return v && Slot(k)->SetList(v);
}

// ---- JSON -----------------------------------------------------------------------------------
namespace {
void WriteJsonString(std::string& out, const std::string& text) {
    out += '"';
    // The loop variable has to be unsigned: where char is signed, UTF-8 bytes would be negative,
    // pass the c < 0x20 test and be escaped one by one.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Gives the shortest text that reads back as the same double, independent of the locale, as
// std::to_chars does.
std::string FormatDouble(double value, bool preserveType) {
    // JSON has no form for infinity or NaN, so they are written as null and read back as a null
    // value.
    if (!std::isfinite(value)) return "null";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, res.ptr);
    // Marks whole numbers as doubles so that FromJson does not turn them into ints: 1.0 formats as
    // "1" and becomes "1.0". Text with an exponent, such as "1e+30", already parses as a real
    // number and is left alone.
    if (preserveType && text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

// Holds the options and the failure flag for one run over a tree; the text itself goes into the
// caller's string.
class JsonWriter {
public:
    explicit JsonWriter(int options) : m_options(options) {}
    // Set when a binary value is reached. Writing carries on after that, so the output counts only
    // if this is still false at the end.
    bool failed = false;

    // Appends v and, by recursion, all below it. Depth is the nesting level, 0 for the root, and
    // serves just for indentation; lists raise it too, so a dictionary inside a root list indents
    // its keys by 6 blanks.
    void Write(std::string& out, CefRefPtr<CefValue> v, int depth) {
        const bool pretty = m_options & JSON_WRITER_PRETTY_PRINT;
        switch (v->GetType()) {
            case VTYPE_NULL:
            case VTYPE_INVALID:
                out += "null";
                break;
            case VTYPE_BOOL:
                out += v->GetBool() ? "true" : "false";
                break;
            case VTYPE_INT:
                out += std::to_string(v->GetInt());
                break;
            case VTYPE_DOUBLE:
                out += FormatDouble(v->GetDouble(),
                                    !(m_options & JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION));
                break;
            case VTYPE_STRING:
                WriteJsonString(out, v->GetString().ToString());
                break;
            case VTYPE_BINARY:
                // Reached for a binary item when omission is off, and for a binary root under
                // either setting, since omission is decided by the enclosing list or dictionary.
                failed = true;
                break;
            case VTYPE_LIST: {
                auto list = v->GetList();
                out += '[';
                bool first = true;
                for (size_t i = 0; i < list->GetSize(); ++i) {
                    auto item = list->GetValue(i);
                    // The skip comes before the separator is written, so no stray comma is left.
                    // Later items move up: [1, binary, 2] is written as [1,2].
                    if (item->GetType() == VTYPE_BINARY &&
                        (m_options & JSON_WRITER_OMIT_BINARY_VALUES))
                        continue;
                    // Lists stay on one line even in pretty output; line breaks come from
                    // dictionaries.
                    if (!first) out += pretty ? ", " : ",";
                    first = false;
                    Write(out, item, depth + 1);
                }
                out += ']';
                break;
            }
            case VTYPE_DICTIONARY: {
                auto dict = v->GetDictionary();
                CefDictionaryValue::KeyList keys;
                dict->GetKeys(keys);
                out += '{';
                if (pretty) out += '\n';
                // Tracks whether an entry has been written, not the position, because the leading
                // keys may be omitted binaries.
                bool first = true;
                for (auto& key : keys) {
                    auto item = dict->GetValue(key);
                    if (item->GetType() == VTYPE_BINARY &&
                        (m_options & JSON_WRITER_OMIT_BINARY_VALUES))
                        continue;
                    if (!first) out += pretty ? ",\n" : ",";
                    first = false;
                    // Keys stand one level deeper than the braces: 3 blanks at depth 0, 6 at depth
                    // 1. The closing brace below uses 3 * depth to line up with its own level.
                    if (pretty) out.append(static_cast<size_t>(3 * (depth + 1)), ' ');
                    WriteJsonString(out, key.ToString());
                    out += pretty ? ": " : ":";
                    Write(out, item, depth + 1);
                }
                if (pretty) {
                    // The last entry has no line break after it, so one is added here. An empty
                    // dictionary already got its break after the opening brace and would otherwise
                    // show a blank line.
                    if (!first) out += '\n';
                    out.append(static_cast<size_t>(3 * depth), ' ');
                }
                out += '}';
                break;
            }
        }
    }

private:
    int m_options;
};

// Builds a new CefValue tree from a jsoncpp value, recursing into arrays and objects.
CefRefPtr<CefValue> FromJson(const Json::Value& json) {
    auto value = CefValue::Create();
    switch (json.type()) {
        case Json::nullValue:
            value->SetNull();
            break;
        case Json::booleanValue:
            value->SetBool(json.asBool());
            break;
        case Json::intValue:
        case Json::uintValue:
            // Integers outside the range of int become doubles: 3000000000 is stored as
            // VTYPE_DOUBLE, so GetInt gives 0 for it and GetDouble must be used. Beyond 2^53 a
            // double cannot hold every integer exactly.
            if (json.isInt())
                value->SetInt(json.asInt());
            else
                value->SetDouble(json.asDouble());
            break;
        // A number written with a fraction stays a double even if it is whole, so 1.0 keeps its
        // type through writing and parsing.
        case Json::realValue:
            value->SetDouble(json.asDouble());
            break;
        case Json::stringValue:
            value->SetString(json.asString());
            break;
        case Json::arrayValue: {
            auto list = CefListValue::Create();
            // Each index equals the current size, so SetValue grows the list by one each time and
            // the order is kept.
            for (Json::ArrayIndex i = 0; i < json.size(); ++i) list->SetValue(i, FromJson(json[i]));
            value->SetList(list);
            break;
        }
        case Json::objectValue: {
            auto dict = CefDictionaryValue::Create();
            for (const auto& name : json.getMemberNames())
                dict->SetValue(name, FromJson(json[name]));
            value->SetDictionary(dict);
            break;
        }
    }
    return value;
}
}  // namespace

// An empty result means failure, either a null node or a binary value that could not be written. A
// null value is no failure and gives "null".
CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options) {
    if (!node) return CefString();
    JsonWriter writer(options);
    std::string out;
    writer.Write(out, node, 0);
    if (writer.failed) {
        QX_LOG("ERROR: a binary value cannot be written as JSON.");
        return CefString();
    }
    // Pretty output ends with a line break, added once here and not in Write, which also runs for
    // nested values. {"a":1} becomes an opening brace, the line "   "a": 1" and a closing brace,
    // each on its own line.
    if (options & JSON_WRITER_PRETTY_PRINT) out += '\n';
    return out;
}

// Returns a null reference for invalid text, while the valid text "null" gives a real CefValue of
// type VTYPE_NULL; callers have to tell these apart.
CefRefPtr<CefValue> CefParseJSON(const CefString& json, cef_json_parser_options_t options) {
    Json::CharReaderBuilder builder;
    // Set in both cases because jsoncpp accepts trailing commas by default; [1,] must fail unless
    // the option asks for it.
    builder["allowTrailingCommas"] = (options & JSON_PARSER_ALLOW_TRAILING_COMMAS) != 0;
    // Allows a bare scalar such as 5 or "x" as the whole text, not just an object or array.
    builder["strictRoot"] = false;
    builder["allowComments"] = false;
    // Anything but white space after the first value makes the parse fail, so {} {} is rejected
    // instead of being read as {}.
    builder["failIfExtra"] = true;
    Json::Value root;
    std::string errors;
    const std::string text = json.ToString();
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return nullptr;
    return FromJson(root);
}
