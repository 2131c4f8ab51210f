#pragma once
// The login state of the one user who signs in at this station: user name and tokens, station
// name, SIP registration outcome, lock-out bookkeeping, failure texts, and the encrypted login
// cache ("ServerCache.dat" with its timestamp file "MediaControl.dat"). Hands the credentials
// to the SIP side through the callback given at construction, distributes the auth token,
// reports login failures and posts the user-device pairing to the fleet service.
//
// Made by the application object, lives for the whole browser process. Written on the UI
// thread only, no lock; the connection wizard's thread reads the three SIP flags (atomics).
// Tokens, passwords and the decrypted cache are never logged.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "apps/Wardmere/KzAppModules/LoginCacheSettings.h"
#include "apps/Wardmere/KzAppModules/LoginLockoutRecord.h"

class Encryptor;
class QxDOM;

enum AuthAndConnType : int32_t {
    SIPv2 = 0,
};

using SetUserCredsCallback = bool (*)(const std::string& userName, const std::string& sipPassword,
                                      std::string& output, const std::string& authToken);

class FMS2UserAuthentication {
public:
    static constexpr const char* DefaultStationName = "KZ-6402";

    enum LockState : int32_t { LOCK_NORMAL = 0, LOCK_LAST_ATTEMPT = 1, LOCK_LOCKED_OUT = 2 };

    // Bound to the application's start-up globals (cache paths, client identity, type forms).
    explicit FMS2UserAuthentication(SetUserCredsCallback callback);
    FMS2UserAuthentication(SetUserCredsCallback callback, LoginCacheSettings cacheSettings);
    ~FMS2UserAuthentication();
    FMS2UserAuthentication(const FMS2UserAuthentication&) = delete;
    FMS2UserAuthentication& operator=(const FMS2UserAuthentication&) = delete;

    // State.
    void Reset();
    void Logout();
    bool QueryAuthType();
    bool SetUserCredentials(const std::string& userName, const std::string& authToken,
                            const std::string& refreshToken, bool rememberMe,
                            const std::string& enterpriseDomain);
    bool SetAuthToken(const std::string& token);
    bool SetAuthRefreshToken(const std::string& token);
    bool PushUserCredentials();
    void DistributeAuthToken(const std::string& token);

    // Accessors (copies).
    std::string GetUserName() const { return m_userName; }
    std::string GetStationName() const { return m_stationName; }
    std::string GetDisplayName() const { return m_displayName; }
    std::string GetAuthToken() const { return m_authToken; }
    std::string GetAuthRefreshToken() const { return m_refreshToken; }
    AuthAndConnType GetAuthAndConnType() const { return m_authAndConnType; }
    std::string GetSipPassword() const;
    std::string GetEnterpriseDomain() const;
    bool HasEnterpriseDomain() const { return !m_enterpriseDomain.empty(); }
    bool UsesDummyDigestPassword() const { return m_useDummyDigestPassword || m_loginKind == 0; }
    void SetUseDummyDigestPassword(bool use) { m_useDummyDigestPassword = use; }
    bool GetRememberMe() const { return m_rememberMe; }
    bool GetAutomaticLoginOnRestart() const { return m_automaticLoginOnRestart; }
    int32_t GetLoginKind() const { return m_loginKind; }
    int32_t GetLockState() const { return m_lockState; }
    const LoginLockoutRecord& GetLockoutRecord() const { return m_lockoutRecord; }
    bool IsCacheLoaded() const { return m_cacheLoaded; }

    // SIP outcome and lock-out.
    bool IsSipRegistered() const { return m_sipRegistered; }
    bool IsSipResultKnown() const { return m_sipResultKnown; }
    bool IsSipLoginTimedOut() const { return m_sipLoginTimedOut; }
    void SetSipResultKnown(bool known);
    void SetSipRegistrationResult(bool registered, bool rememberMe, bool accountLocked,
                                  bool reportFailure);
    void SetSipLoginTimedOut(bool timedOut);
    void SetSipReachabilityText(const std::string& text) { m_sipReachabilityText = text; }
    std::string GetLoginFailureText() const;
    struct LockoutTexts {
        std::string lastAttempt;
        std::string lockedOut;
    };
    static const LockoutTexts& GetLockoutTexts();
    std::string GetTechSupportSentence() const;

    // Fleet service.
    void ReportLoginFailure(const std::string& details, int subType,
                            const std::string& localUserName);
    // Posts the user-device pairing on a thread of its own (a previous post is waited for
    // first). The post ends before this object does, or at WaitForUserAuthenticationLog.
    void StartUserAuthenticationLogThread();
    void WaitForUserAuthenticationLog();
    static void DoFMS2UserAuthenticationLogThread(std::string userName);
    static std::string UserDeviceBody(const std::string& userName);

    // Connectivity texts: title and body; keepLineBreaks false turns "\n" into " ".
    static void GetConnectivityErrorTexts(std::string& title, std::string& body,
                                          bool keepLineBreaks);
    static void GetServerUnreachableTexts(std::string& title, std::string& body,
                                          bool keepLineBreaks);

    // Single-sign-on information of an enterprise domain and of a user (fleet queries, with the
    // domain's configuration file and the user's cache entry as fall-backs when the fleet
    // service cannot be reached). Domains are host-name-like: letters, digits, ".", "-", "_".
    bool QuerySSODomainInfo(const std::string& domain, std::string& configuration,
                            std::string& errorText);
    bool QuerySSOUserInfo(const std::string& userName, const std::string& token,
                          std::string& password, std::string& errorText);
    std::filesystem::path GetSSOConfigurationFilePath(const std::string& domain) const;
    bool LoadSSOConfigurationFile(const std::string& domain, std::string& configuration) const;
    bool SaveSSOConfigurationToFile(const std::string& domain,
                                    const std::string& configuration) const;
    static bool IsAcceptableDomainName(const std::string& domain);

    // Enterprise authorization values (fleet-encrypted passwords).
    bool GetDecryptedAuthorizationValue(const std::string& encrypted, std::string& decrypted) const;

    // Login cache.
    bool LoadCache();
    bool SaveCache();
    void SaveCacheAndLogout();
    void SetDisplayName(const std::string& name);
    void SetAutomaticLoginOnRestart(bool flag);
    void ClearEnterpriseDomain();
    bool IsAutomaticLoginOnRestartDue() const;
    bool IsAutomaticLoginOnRestartDue(int64_t now) const;
    // Tests: the wall clock (seconds since 1970) that stamps a save and times the automatic
    // login; nullptr goes back to the system clock.
    static void SetCacheClockForTests(std::function<std::time_t()> clock);
    bool LookUpCachedUser(const std::string& userName, std::string& displayName,
                          bool& useDummyPassword) const;
    bool GetCachedPassword(const std::string& userName, std::string& password) const;
    bool GetCachedRefreshToken(const std::string& userName, std::string& token) const;
    bool GetCachedAuthType(AuthAndConnType& type) const;
    bool AuthAndConnTypeFromString(const std::string& text, AuthAndConnType& type) const;
    bool SetNewCacheToDOM();
    // Brings the serialised cache up to date with the login state. The new save time, when
    // the text has a timestamp, is returned in timestamp (written to the timestamp file by
    // SaveCache once the cache file is in place).
    void UpdateCacheString(std::string& xml, std::string* timestamp = nullptr) const;
    static void ReplaceCacheTagValue(std::string& xml, const std::string& element,
                                     const std::string& value, const std::string& anchor);
    bool SaveTimestampFile(const std::string& timestamp) const;
    bool VerifyTimestampFile(const std::string& timestamp) const;
    bool VerifyTimestampFile(const std::string& timestamp,
                             const std::filesystem::path& timestampFile) const;
    bool EncryptCacheText(const std::string& in, std::string& out) const;
    bool DecryptCacheText(const std::string& in, std::string& out) const;
    const LoginCacheSettings& GetCacheSettings() const { return m_cacheSettings; }

private:
    void MakeEncryptors();
    bool LoadCachePair(const std::filesystem::path& cacheFile,
                       const std::filesystem::path& timestampFile);
    bool CachedUserChild(const std::string& userName, size_t index, std::string& text) const;
    std::string CacheDocumentXml() const;

    // Set at construction.
    SetUserCredsCallback m_pSetUserCredsCallback = nullptr;
    LoginCacheSettings m_cacheSettings;

    // UI thread.
    AuthAndConnType m_authAndConnType = SIPv2;
    int32_t m_loginKind = -1;  // 0 after a token login; never set back
    std::string m_stationName = DefaultStationName;
    bool m_automaticLoginOnRestart = false;
    std::string m_enterpriseDomain;
    bool m_rememberMe = false;
    std::string m_userName;
    std::string m_password;  // nothing sets it; kept for the cache layout
    std::string m_authToken;
    std::string m_refreshToken;
    std::string m_displayName;
    std::string m_dummyDigestPassword;
    bool m_useDummyDigestPassword = false;
    // Written on the UI thread, read by the connection wizard's thread.
    std::atomic<bool> m_sipRegistered{false};
    std::atomic<bool> m_sipResultKnown{false};
    std::atomic<bool> m_sipLoginTimedOut{false};
    std::unique_ptr<QxDOM> m_cacheDocument;
    bool m_cacheLoaded = false;
    bool m_authTypeQueried = false;
    std::unique_ptr<Encryptor> m_pCacheEncryptor;
    std::unique_ptr<Encryptor> m_pEnterpriseEncryptor;
    LoginLockoutRecord m_lockoutRecord;
    int32_t m_lockState = LOCK_NORMAL;
    std::string m_sipReachabilityText;
    std::map<std::string, std::string> m_ssoConfigurations;
    std::thread m_userAuthenticationLogThread;  // joined before the next post and at the end
};
