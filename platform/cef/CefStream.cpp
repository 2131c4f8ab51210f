// Stream readers and URI decoding.

#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "Anvelle/Logger.h"
#include "cef/CefResourceHandler.h"

namespace {
// Read, Seek and Tell share one file position, so each call takes the lock for itself. A seek
// followed by a read is two calls, and a caller on several threads has to keep them together on
// its own.
class FileStreamReader : public CefStreamReader {
public:
    // Takes ownership of file, which must not be null because the destructor hands it to fclose;
    // CreateForFile checks that first.
    explicit FileStreamReader(std::FILE* file) : m_file(file) {}
    ~FileStreamReader() override { std::fclose(m_file); }
    size_t Read(void* ptr, size_t size, size_t n) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::fread(ptr, size, n, m_file);
    }
    int Seek(int64_t offset, int whence) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return fseeko(m_file, static_cast<off_t>(offset), whence);
    }
    int64_t Tell() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int64_t>(ftello(m_file));
    }
    // The end flag comes up only after a read has tried to pass the end; standing exactly at the
    // end is not enough, unlike in DataStreamReader.
    int Eof() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::feof(m_file);
    }
    bool MayBlock() override { return true; }

private:
    std::mutex m_mutex;
    std::FILE* m_file;
    IMPLEMENT_REFCOUNTING(FileStreamReader);
};

// Serves its own copy of the bytes, so the caller's buffer may go away once the constructor
// returns. m_pos stays between 0 and m_data.size(), which keeps the subtraction in Read from
// wrapping.
class DataStreamReader : public CefStreamReader {
public:
    DataStreamReader(const void* data, size_t size)
        : m_data(static_cast<const unsigned char*>(data),
                 static_cast<const unsigned char*>(data) + size) {}
    size_t Read(void* ptr, size_t size, size_t n) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (size == 0) return 0;
        // Only whole items are delivered. With 10 bytes, m_pos 4, size 4 and n 5, the 6 bytes left
        // give 1 item: m_pos moves to 8 and the last 2 bytes stay unread. The division needs the
        // check for size 0 above.
        const size_t items = std::min(n, (m_data.size() - m_pos) / size);
        std::memcpy(ptr, m_data.data() + m_pos, items * size);
        m_pos += items * size;
        return items;
    }
    int Seek(int64_t offset, int whence) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(m_pos)
                                            : static_cast<int64_t>(m_data.size());
        const int64_t target = base + offset;
        // The end itself is a valid position, where Read gives 0 items. A target outside the data
        // leaves m_pos as it was.
        if (target < 0 || target > static_cast<int64_t>(m_data.size())) return -1;
        m_pos = static_cast<size_t>(target);
        return 0;
    }
    int64_t Tell() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int64_t>(m_pos);
    }
    int Eof() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pos >= m_data.size();
    }
    bool MayBlock() override { return false; }

private:
    std::mutex m_mutex;
    std::vector<unsigned char> m_data;
    size_t m_pos = 0;
    IMPLEMENT_REFCOUNTING(DataStreamReader);
};

// Adds no lock of its own, so calls from several threads reach the handler unordered.
class HandlerStreamReader : public CefStreamReader {
public:
    explicit HandlerStreamReader(CefRefPtr<CefReadHandler> handler) : m_handler(handler) {}
    size_t Read(void* ptr, size_t size, size_t n) override { return m_handler->Read(ptr, size, n); }
    int Seek(int64_t offset, int whence) override { return m_handler->Seek(offset, whence); }
    int64_t Tell() override { return m_handler->Tell(); }
    int Eof() override { return m_handler->Eof(); }
    bool MayBlock() override { return m_handler->MayBlock(); }

private:
    CefRefPtr<CefReadHandler> m_handler;
    IMPLEMENT_REFCOUNTING(HandlerStreamReader);
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool MayUnescape(unsigned char c, int rules) {
    // Control characters stay escaped under every rule. Ruling them out first also keeps 0 away
    // from strchr below, which would match the terminator of its list.
    if (c < 0x20 || c == 0x7F) return false;
    if (c == ' ') return rules & UU_SPACES;
    if (c == '/' || c == '\\') return rules & UU_PATH_SEPARATORS;
    if (std::strchr("#&+,:;=?@[]^`{|}%", c))
        return rules & UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS;
    return true;
}
}  // namespace

CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(const CefString& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) {
        QX_LOG("WARNING: cannot open %s for reading.", fileName.c_str());
        return nullptr;
    }
    return new FileStreamReader(file);
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void* data, size_t size) {
    // Null data is accepted only with size 0, which gives an empty reader.
    if (!data && size) return nullptr;
    return new DataStreamReader(data, size);
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForHandler(CefRefPtr<CefReadHandler> handler) {
    return handler ? new HandlerStreamReader(handler) : nullptr;
}

CefString CefURIDecode(const CefString& text, bool, cef_uri_unescape_rule_t unescapeRule) {
    const std::string in = text.ToString();
    const int rules = unescapeRule;
    if (rules == UU_NONE) return text;
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+' && (rules & UU_REPLACE_PLUS_WITH_SPACE)) {
            out += ' ';
            continue;
        }
        // i + 2 must be a valid index, so a cut-off escape such as "%4" at the end is copied as it
        // stands.
        if (c == '%' && i + 2 < in.size()) {
            const int hi = HexValue(in[i + 1]);
            const int lo = HexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const auto decoded = static_cast<unsigned char>(hi * 16 + lo);
                if (MayUnescape(decoded, rules)) {
                    out += static_cast<char>(decoded);
                    // Together with the loop's ++i this passes the whole escape, so its result is
                    // not decoded again: "%2541" can become "%41" but not "A".
                    i += 2;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

CefString CefURIEncode(const CefString& text, bool usePlus) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Works on UTF-8 bytes, so a character stored as C3 A9 becomes "%C3%A9". The unsigned type
    // keeps c >> 4 within 0 to 15.
    for (unsigned char c : text.ToString()) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ' && usePlus) {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
