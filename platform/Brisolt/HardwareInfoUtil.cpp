/*
 * Derives the client identity from the environment or else from the first network card with a
 * usable address.
 */
#include "Brisolt/HardwareInfoUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Anvelle/Logger.h"

namespace fs = std::filesystem;

std::string HardwareInfoUtil::GenerateClientIdFromPciNic() {
    // The override is returned as it stands, without the form check applied to card addresses.
    if (const char* env = std::getenv("WARDMERE_CLIENT_ID"); env && *env) return env;

    std::vector<fs::path> cards;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
        // Virtual interfaces such as the loopback have no "device" entry and drop out here.
        if (fs::exists(entry.path() / "device", ec)) cards.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the choice stable between runs. It is text
    // order, so eth10 comes before eth2.
    std::sort(cards.begin(), cards.end());
    for (const fs::path& card : cards) {
        std::ifstream in(card / "address");
        std::string mac;
        if (!(in >> mac)) continue;
        std::string id;
        for (const char c : mac) {
            if (std::isxdigit(static_cast<unsigned char>(c)))
                id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // 00:1a:2b:3c:4d:5e becomes 001A2B3C4D5E and is accepted; an address of another length or
        // all zeros moves on to the next card.
        if (id.size() == 12 && id != "000000000000") return id;
    }
    QX_LOG("%s", "No physical network card found for the client identity.");
    return std::string();
}
