/*
 * Declares values that are handled through CefRefPtr and made by the static Create methods.
 * CefValue is the common cell: lists and dictionaries store CefValues, and a CefValue can refer to
 * a list, dictionary or binary, which gives a tree. Getters for these return the shared object, so
 * two holders of a reference see each other's changes until one of them calls Copy. Containers
 * answer a missing index or key with a default instead of failing, and their typed setters put a
 * new CefValue in place.
 */
#pragma once
// Engine values: CefValue, CefListValue, CefDictionaryValue, CefBinaryValue, and JSON.
// Not thread-safe (as the engine's values): one thread uses a value at a time.
// Typed getters are strict: GetInt of a double or GetString of a number give the default;
// GetDouble also reads an int.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cef/CefBase.h"
#include "cef/CefString.h"

enum cef_value_type_t {
    // What the containers' GetType returns for a missing index or key; no setter gives a CefValue
    // this type.
    VTYPE_INVALID = 0,
    VTYPE_NULL,
    VTYPE_BOOL,
    VTYPE_INT,
    VTYPE_DOUBLE,
    VTYPE_STRING,
    VTYPE_BINARY,
    VTYPE_DICTIONARY,
    VTYPE_LIST,
};
using CefValueType = cef_value_type_t;

// Bit flags: the writer tests each one with &, so they can be combined.
enum cef_json_writer_options_t {
    JSON_WRITER_DEFAULT = 0,
    JSON_WRITER_OMIT_BINARY_VALUES = 1 << 0,
    JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
    JSON_WRITER_PRETTY_PRINT = 1 << 2,
};

enum cef_json_parser_options_t {
    JSON_PARSER_RFC = 0,
    JSON_PARSER_ALLOW_TRAILING_COMMAS = 1 << 0,
};

// Declared ahead because CefValue refers to both containers, while they in turn store CefValues.
class CefListValue;
class CefDictionaryValue;

// A block of bytes fixed at creation: there is no setter, so sharing one between several values
// cannot change what any of them reads.
class CefBinaryValue : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefBinaryValue> Create(const void* data, size_t size);
    bool IsValid() { return true; }
    size_t GetSize() { return m_data.size(); }
    size_t GetData(void* buffer, size_t bufferSize, size_t dataOffset);
    // Points into this object's own storage, so the caller must hold a reference while using it.
    // For an empty value the pointer must not be read through.
    const void* GetRawData() { return m_data.data(); }
    CefRefPtr<CefBinaryValue> Copy() { return Create(m_data.data(), m_data.size()); }
    // Compares length and bytes; a null argument is unequal, even to an empty value.
    bool IsEqual(CefRefPtr<CefBinaryValue> that) { return that && that->m_data == m_data; }

private:
    std::vector<unsigned char> m_data;
    IMPLEMENT_REFCOUNTING(CefBinaryValue);
};

// One value of changing type. A setter replaces both type and content, and a getter for another
// type does not fail but returns a default, so check GetType where 0, false or empty could also be
// real data.
class CefValue : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefValue> Create();

    bool IsValid() { return true; }
    // Fixed answers, as in the containers: putting a value into a list or dictionary neither locks
    // it nor ties it to that container, and it can still be changed through other references.
    bool IsOwned() { return false; }
    bool IsReadOnly() { return false; }
    // Identity, not content: a copy is equal by IsEqual but not the same.
    bool IsSame(CefRefPtr<CefValue> that) { return that.get() == this; }
    bool IsEqual(CefRefPtr<CefValue> that);
    CefRefPtr<CefValue> Copy();

    CefValueType GetType() { return m_type; }
    bool GetBool() { return m_type == VTYPE_BOOL && m_bool; }
    int GetInt() { return m_type == VTYPE_INT ? m_int : 0; }
    double GetDouble();
    CefString GetString() { return m_type == VTYPE_STRING ? CefString(m_string) : CefString(); }
    CefRefPtr<CefBinaryValue> GetBinary();
    CefRefPtr<CefDictionaryValue> GetDictionary();
    CefRefPtr<CefListValue> GetList();

    bool SetNull();
    bool SetBool(bool value);
    bool SetInt(int value);
    bool SetDouble(double value);
    bool SetString(const CefString& value);
    // These three return false for null and keep the old content; the other setters always return
    // true.
    bool SetBinary(CefRefPtr<CefBinaryValue> value);
    bool SetDictionary(CefRefPtr<CefDictionaryValue> value);
    bool SetList(CefRefPtr<CefListValue> value);

private:
    void Reset(CefValueType type);

    // Decides which of the fields below counts. A new value is null, not invalid.
    CefValueType m_type = VTYPE_NULL;
    bool m_bool = false;
    int m_int = 0;
    double m_double = 0;
    std::string m_string;
    // Shared references, at most one of them set at a time, and the one that m_type names is never
    // null.
    CefRefPtr<CefBinaryValue> m_binary;
    CefRefPtr<CefDictionaryValue> m_dictionary;
    CefRefPtr<CefListValue> m_list;
    IMPLEMENT_REFCOUNTING(CefValue);
};

class CefListValue : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefListValue> Create();

    bool IsValid() { return true; }
    bool IsOwned() { return false; }
    bool IsReadOnly() { return false; }
    bool IsSame(CefRefPtr<CefListValue> that) { return that.get() == this; }
    bool IsEqual(CefRefPtr<CefListValue> that);
    CefRefPtr<CefListValue> Copy();

    // Cuts the list at the end or fills it up with null items.
    bool SetSize(size_t size);
    size_t GetSize() { return m_items.size(); }
    bool Clear();
    bool Remove(size_t index);
    CefValueType GetType(size_t index);
    CefRefPtr<CefValue> GetValue(size_t index);
    bool GetBool(size_t index);
    int GetInt(size_t index);
    double GetDouble(size_t index);
    CefString GetString(size_t index);
    CefRefPtr<CefBinaryValue> GetBinary(size_t index);
    CefRefPtr<CefDictionaryValue> GetDictionary(size_t index);
    CefRefPtr<CefListValue> GetList(size_t index);

    // Setting beyond the end grows the list with null items.
    bool SetValue(size_t index, CefRefPtr<CefValue> value);
    // The typed setters put a new CefValue at the index, so an item fetched earlier no longer
    // belongs to the list.
    bool SetNull(size_t index);
    bool SetBool(size_t index, bool value);
    bool SetInt(size_t index, int value);
    bool SetDouble(size_t index, double value);
    bool SetString(size_t index, const CefString& value);
    bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value);
    bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value);
    bool SetList(size_t index, CefRefPtr<CefListValue> value);

private:
    // Returns a fresh null value already stored at the index, growing the list if needed. Call it
    // only once the new content is known to be valid, as the old item is gone afterwards.
    CefRefPtr<CefValue> Slot(size_t index);
    // Holds no null references: the getters check the index and then dereference without a further
    // test.
    std::vector<CefRefPtr<CefValue>> m_items;
    IMPLEMENT_REFCOUNTING(CefListValue);
};

class CefDictionaryValue : public virtual CefBaseRefCounted {
public:
    using KeyList = std::vector<CefString>;
    static CefRefPtr<CefDictionaryValue> Create();

    bool IsValid() { return true; }
    bool IsOwned() { return false; }
    bool IsReadOnly() { return false; }
    bool IsSame(CefRefPtr<CefDictionaryValue> that) { return that.get() == this; }
    bool IsEqual(CefRefPtr<CefDictionaryValue> that);
    // With excludeEmptyChildren, entries that are empty dictionaries or lists are left out; null
    // values and empty strings stay.
    CefRefPtr<CefDictionaryValue> Copy(bool excludeEmptyChildren = false);

    size_t GetSize() { return m_items.size(); }
    bool Clear();
    // True also for a key whose value is null, which the typed getters cannot tell from a missing
    // one.
    bool HasKey(const CefString& key) { return m_items.count(key.ToString()) > 0; }
    // Keys in sorted order.
    bool GetKeys(KeyList& keys);
    bool Remove(const CefString& key);
    CefValueType GetType(const CefString& key);
    CefRefPtr<CefValue> GetValue(const CefString& key);
    bool GetBool(const CefString& key);
    int GetInt(const CefString& key);
    double GetDouble(const CefString& key);
    CefString GetString(const CefString& key);
    CefRefPtr<CefBinaryValue> GetBinary(const CefString& key);
    CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key);
    CefRefPtr<CefListValue> GetList(const CefString& key);

    bool SetValue(const CefString& key, CefRefPtr<CefValue> value);
    bool SetNull(const CefString& key);
    bool SetBool(const CefString& key, bool value);
    bool SetInt(const CefString& key, int value);
    bool SetDouble(const CefString& key, double value);
    bool SetString(const CefString& key, const CefString& value);
    bool SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value);
    bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value);
    bool SetList(const CefString& key, CefRefPtr<CefListValue> value);

private:
    // Replaces whatever the key held, so a null argument has to be refused before the call.
    CefRefPtr<CefValue> Slot(const CefString& key);
    // Ordered by key, which makes GetKeys and the written JSON come out the same for equal
    // content, whatever the order of insertion. As in the list, no stored reference is null.
    std::map<std::string, CefRefPtr<CefValue>> m_items;
    IMPLEMENT_REFCOUNTING(CefDictionaryValue);
};

// Compact JSON by default ({"a":1,"b":"x"}, keys sorted); doubles keep a fraction ("1.0")
// unless JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION; PRETTY_PRINT indents by three blanks.
// Binary values cannot be written: the result is empty unless they are omitted.
CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options);
// Null when the text is not valid JSON.
CefRefPtr<CefValue> CefParseJSON(const CefString& json, cef_json_parser_options_t options);
