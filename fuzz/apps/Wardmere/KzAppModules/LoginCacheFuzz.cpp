// The login cache's document as it reads after decryption: a cache file whose content passed
// the station's encryption (another version of the program, or a file edited and encrypted
// again) must still be read safely.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/KzAppModules/LoginCacheSettings.h"
#include "win32/ProductRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto folder = win32::ProductFolder("fuzz");
    static FMS2UserAuthentication auth(
        nullptr, LoginCacheSettings::Make(folder / "ServerCache.dat", folder / "MediaControl.dat",
                                          "SN-FUZZ-1", "A0B1C2D3E4F5"));
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::string sealed;
    if (!auth.EncryptCacheText(xml, sealed)) return 0;
    std::ofstream(folder / "ServerCache.dat", std::ios::binary | std::ios::trunc) << sealed;
    if (!auth.LoadCache()) return 0;
    std::string displayName, text;
    bool useDummyPassword = false;
    AuthAndConnType type{};
    auth.LookUpCachedUser("user", displayName, useDummyPassword);
    auth.GetCachedPassword("user", text);
    auth.GetCachedRefreshToken("user", text);
    auth.GetCachedAuthType(type);
    auth.IsAutomaticLoginOnRestartDue(0);
    std::string updated = xml;
    auth.UpdateCacheString(updated);
    return 0;
}
