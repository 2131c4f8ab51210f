#pragma once
// Product information texts of the installation.

#include <string>

class QxInfoUtil {
public:
    // The technical-support contact shown in messages; "Morvessa Vuradi Technical Support"
    // unless the installation set another one.
    static std::string getTechSupportContact();
    static void setTechSupportContact(const std::string& contact);

    // The technical-support phone number used in sign-in failure texts; empty until the
    // installation sets one.
    static std::string getTechSupportPhoneNumber();
    static void setTechSupportPhoneNumber(const std::string& number);

    // The maker's name: "Morvessa Vuradi" (short form "Morvessa"); "Cavrel" on the partner
    // edition.
    static std::string getCompanyName(bool shortForm);

    // The partner edition and its fixed enterprise domain (false and empty unless set).
    static bool IsCavrelDLKZ();
    static std::string GetCavrelEnterpriseDomain();
    static void setPartnerEdition(bool partner, const std::string& enterpriseDomain);

    // The kind of system this program is, as its reports name it: "Helmstead".
    static std::string GetKzSystemType();

    // Version and build number of a program: an empty path names this product's programs
    // (kProductVersion, kProductBuild). Other files carry no version here: false, logged.
    static bool GetVersionString(std::string& version, std::string& build, const std::string& path);
    static constexpr const char* kProductVersion = "9.0.0";
    static constexpr const char* kProductBuild = "1";
};
