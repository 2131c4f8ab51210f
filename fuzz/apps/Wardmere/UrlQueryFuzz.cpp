// URL queries and percent-decoding of outside URLs (custom-scheme requests, OAuth2 redirects).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/portable/lib/Url/UrlQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    UrlDecode(text);
    UrlQuery::DecodeComponent(text);
    UrlQuery::GetBasePart(text);
    UrlQuery::GetQueryPart(text);

    // Encoding is undone by decoding, whatever the bytes.
    if (UrlDecode(UrlEncode(text)) != text) std::abort();

    // A query read back from its own text holds the same parameters.
    const UrlQuery query(text);
    const UrlQuery again("?" + query.ToString());
    if (again.Parameters() != query.Parameters()) std::abort();
    query.AppendToUrl(text);
    return 0;
}
