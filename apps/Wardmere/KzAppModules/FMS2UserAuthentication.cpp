/*
 * Holds the signed-in user's state and moves it between the login, SIP and fleet sides.
 * SetUserCredentials only stores; PushUserCredentials then hands the values to the SIP callback
 * and distributes the token. The SIP outcome comes back through SetSipRegistrationResult or
 * SetSipLoginTimedOut, which set the flags, update the lock state and report failures.
 * GetLoginFailureText later chooses its wording from that lock state. Reset starts a new session
 * without forgetting the user or the failure record.
 */
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"

#include <thread>

#include "Anvelle/Encryptor.h"
#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/SipUaCredentials.h"
#include "Anvelle/StringUtils.h"
#include "Anvelle/Verify.h"
#include "Anvelle/XmlUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Cindral/AuthAndCertManager.h"
#include "Cindral/LoggerWin32.h"
#include "Cindral/QxDOM.h"
#include "Hobrin/Fms2PostData.h"
#include "Hobrin/Hobrin.h"
#include "apps/Wardmere/KzAppModules/FMS2ResponseHandlers.h"

FMS2UserAuthentication::FMS2UserAuthentication(SetUserCredsCallback callback,
                                               LoginCacheSettings cacheSettings)
    : m_pSetUserCredsCallback(callback),
      m_cacheSettings(std::move(cacheSettings)),
      m_cacheDocument(std::make_unique<QxDOM>()) {
    m_authAndConnType = SIPv2;
    m_loginKind = -1;
    m_stationName = DefaultStationName;
    Reset();
    const std::string encrypted =
        NetworkEnvironment::Inst().GetConfig().GetDummyPassword(NetworkServices::DigestAuth);
    // Used here only to decrypt the configured dummy password, hence the empty user name. A
    // failure is logged and construction goes on.
    SipUaCredentials credentials;
    credentials.SetSipEncryptedUsername("");
    credentials.SetSipEncryptedPassword(encrypted);
    if (encrypted.empty() || !credentials.DecryptSipPassword())
        QX_LOG("%s", "WARNING: FMS2UA::FMS2UA: no dummy digest password available");
    // Has to be read before the credentials are cleared.
    m_dummyDigestPassword = credentials.GetSipPassword();
    credentials.Clear();
}

FMS2UserAuthentication::~FMS2UserAuthentication() {
    // Destroying a std::thread that is still joinable ends the process, so a running post is
    // waited for here, which may block.
    WaitForUserAuthenticationLog();
}

// Replaces both encryptors. A failed creation leaves a null pointer and a log line, so users of
// either one must test it first.
void FMS2UserAuthentication::MakeEncryptors() {
    m_pCacheEncryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    if (m_pCacheEncryptor)
        m_pCacheEncryptor->Configure(1);
    else
        QX_LOG("%s", "ERROR: FMS2UA::FMS2UA: Cannot create sip encryptor object.\n");
    m_pEnterpriseEncryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    if (m_pEnterpriseEncryptor)
        m_pEnterpriseEncryptor->Configure(5);
    else
        QX_LOG("%s", "ERROR: FMS2UA::FMS2UA: Cannot create enterprise encryptor object.\n");
}

// User name, display name, enterprise domain, login kind and the lock-out record are left alone.
// Failed attempts therefore still count after a logout although the lock state returns to normal,
// and a token login keeps its kind 0.
void FMS2UserAuthentication::Reset() {
    MakeEncryptors();
    m_authAndConnType = SIPv2;
    m_rememberMe = false;
    m_sipRegistered = false;
    m_sipResultKnown = false;
    m_sipLoginTimedOut = false;
    m_cacheLoaded = false;
    m_authTypeQueried = false;
    m_automaticLoginOnRestart = false;
    m_lockState = LOCK_NORMAL;
    m_authToken.clear();
    m_refreshToken.clear();
    m_stationName = DefaultStationName;
}

void FMS2UserAuthentication::Logout() {
    Reset();
    // Reset clears only this object's tokens; the empty token overwrites the copies handed out
    // earlier. The SIP callback is not called.
    DistributeAuthToken("");
}

// Sends no query, since there is one type to choose from, and so cannot fail.
bool FMS2UserAuthentication::QueryAuthType() {
    m_authAndConnType = SIPv2;
    m_authTypeQueried = true;
    QX_LOG("%s", "FMS2UA::QAT: Using the only type: SIPv2");
    return true;
}

// The result tells whether the login cache knows the user, not whether the credentials are good.
// Nothing leaves this object until PushUserCredentials.
bool FMS2UserAuthentication::SetUserCredentials(const std::string& userName,
                                                const std::string& authToken,
                                                const std::string& refreshToken, bool rememberMe,
                                                const std::string& enterpriseDomain) {
    m_userName = userName;
    m_authToken = authToken;
    m_refreshToken = refreshToken;
    m_rememberMe = rememberMe;
    m_enterpriseDomain = enterpriseDomain;
    // Both tokens are needed to count as a token login. With only one of them the kind stays as it
    // was.
    if (!authToken.empty() && !refreshToken.empty()) m_loginKind = 0;
    // An outcome known so far belongs to the previous credentials and must not be taken for the
    // answer to these.
    m_sipResultKnown = false;
    m_sipLoginTimedOut = false;
    m_ssoConfigurations.clear();
    // Starts false so that the previous user's dummy setting does not carry over unless the lookup
    // sets it.
    bool useDummy = false;
    const bool found = LookUpCachedUser(userName, m_displayName, useDummy);
    m_useDummyDigestPassword = useDummy;
    return found;
}

// False does not mean the token was refused: it also comes back for an unchanged token, and for a
// new one that was stored and distributed without a token login.
bool FMS2UserAuthentication::SetAuthToken(const std::string& token) {
    if (token == m_authToken) return false;
    QX_LOG("%s", "Setting new auth token for user.");
    m_authToken = token;
    return PushUserCredentials();
}

// Only stores the token; unlike SetAuthToken it pushes nothing, and the result is false either
// way.
bool FMS2UserAuthentication::SetAuthRefreshToken(const std::string& token) {
    if (token != m_refreshToken) {
        QX_LOG("%s", "New refresh authentication token set...");
        m_refreshToken = token;
    }
    return false;
}

bool FMS2UserAuthentication::PushUserCredentials() {
    if (!m_pSetUserCredsCallback) {
        QxhVerifyFail("m_pSetUserCredsCallback", __FILE__, __LINE__, nullptr);
        return false;
    }
    // Copies, so that the callback and the distribution below see the same values even if the
    // callback changes this object.
    const std::string userName = m_userName;
    const std::string sipPassword = GetSipPassword();
    const std::string authToken = m_authToken;
    bool result = false;
    // Only a token login reaches the SIP side. For kind 0 GetSipPassword gives the dummy digest
    // password, so the auth token is what identifies the user.
    if (m_loginKind == 0) {
        std::string output;
        result = m_pSetUserCredsCallback(userName, sipPassword, output, authToken);
    }
    // Runs even if the callback failed or was skipped, but not if there is no callback, as that
    // case returned above.
    DistributeAuthToken(authToken);
    return result;
}

void FMS2UserAuthentication::DistributeAuthToken(const std::string& token) {
    Hobrin::SetAuthToken(token);
    AuthAndCertManager::Instance().SetAuthToken(token, "", std::nullopt, {});
    // The logger may not exist, so its pointer is tested.
    if (LoggerWin32* logger = LoggerWin32::inst()) logger->updateAuthToken(token);
}

std::string FMS2UserAuthentication::GetSipPassword() const {
    return UsesDummyDigestPassword() ? m_dummyDigestPassword : m_password;
}

std::string FMS2UserAuthentication::GetEnterpriseDomain() const {
    // m_enterpriseDomain stays untouched here, and HasEnterpriseDomain looks at that field alone.
    return QxInfoUtil::IsCavrelDLKZ() ? QxInfoUtil::GetCavrelEnterpriseDomain()
                                      : m_enterpriseDomain;
}

void FMS2UserAuthentication::SetSipResultKnown(bool known) {
    m_sipResultKnown = known;
    // A known result and a timeout exclude each other: this clears the timeout, and
    // SetSipLoginTimedOut(true) clears the known flag. Passing false leaves the timeout as it is.
    if (known) m_sipLoginTimedOut = false;
}

void FMS2UserAuthentication::SetSipRegistrationResult(bool registered, bool rememberMe,
                                                      bool accountLocked, bool reportFailure) {
    m_sipResultKnown = true;
    m_sipLoginTimedOut = false;
    m_sipRegistered = registered;
    // Success wipes the failure record, so earlier mistakes no longer count towards a lock-out.
    // The remember-me choice is taken over only here, never from a failed attempt.
    if (registered) {
        m_rememberMe = rememberMe;
        m_lockState = LOCK_NORMAL;
        m_lockoutRecord.Reset();
        return;
    }
    if (reportFailure)
        ReportLoginFailure("SIP server response: invalid credentials.", 6, m_userName);
    // Recorded before the lock is looked at, so the attempt counts in both branches.
    const bool counted = m_lockoutRecord.RecordFailure(m_userName);
    // The server's word outranks the local count. With accountLocked and reportFailure both true,
    // two reports go out, subtype 6 and then 3, and the state ends as LOCK_LOCKED_OUT.
    if (accountLocked) {
        m_lockState = LOCK_LOCKED_OUT;
        ReportLoginFailure("SIP server response: account is locked out.", 3, m_userName);
    } else {
        m_lockState = counted ? LOCK_LAST_ATTEMPT : LOCK_NORMAL;
    }
}

void FMS2UserAuthentication::SetSipLoginTimedOut(bool timedOut) {
    m_sipLoginTimedOut = timedOut;
    // Clearing the flag neither reports anything nor touches the known flag. A timeout is reported
    // but not entered in the lock-out record, as no credentials were rejected.
    if (!timedOut) return;
    m_sipResultKnown = false;
    ReportLoginFailure("SIP server authentication: timed out.", 4, m_userName);
}

const FMS2UserAuthentication::LockoutTexts& FMS2UserAuthentication::GetLockoutTexts() {
    // Built once on the first call; the returned reference stays valid until the process's static
    // objects end.
    static const LockoutTexts texts = [] {
        const std::string hint = "You can reset your password using the \"Forgot Password\" link.";
        return LockoutTexts{
            "You have one more attempt to login before your account will be locked. " + hint,
            "Your account has been locked due to too many failed login attempts. " + hint};
    }();
    return texts;
}

std::string FMS2UserAuthentication::GetLoginFailureText() const {
    const std::string general =
        !m_enterpriseDomain.empty()
            ? "Unexpected error, please try again."
            : "Please check your username and password and try again. Too many failed attempts will lock your "
              "account. If needed you can reset your password by clicking on 'Forgot Password'.";
    const std::string support =
        "If you are still unable to log in please contact Technical Support at " +
        QxInfoUtil::getTechSupportPhoneNumber() + ".";
    // Only a lock-out replaces the general text. In the LOCK_LAST_ATTEMPT state the general text
    // is returned, and the warning itself has to come from GetLockoutTexts.
    if (m_lockState == LOCK_LOCKED_OUT) return GetLockoutTexts().lockedOut + "\n\n" + support;
    return general + " " + support;
}

std::string FMS2UserAuthentication::GetTechSupportSentence() const {
    return "If this problem persists please contact technical Support at " +
           QxInfoUtil::getTechSupportPhoneNumber() + ".";
}

void FMS2UserAuthentication::ReportLoginFailure(const std::string& details, int subType,
                                                const std::string& localUserName) {
    Fms2PostData::ConnectionFailureData record(FmsEnums::EventPostType_ConnectionFailure,
                                               static_cast<FmsEnums::EventPostSubType>(subType));
    record.SetSeverity(FmsEnums::EventPostSeverity_Warning);
    record.SetLocalUserName(localUserName);
    // The reachability text is appended without a separator, so it must bring its own leading
    // blank.
    record.SetDetails(m_authAndConnType == SIPv2 ? details + m_sipReachabilityText : details);
    Hobrin::ReportQuellinEvent(record, ReportingType_ImmediateAndCached);
}

std::string FMS2UserAuthentication::UserDeviceBody(const std::string& userName) {
    // The user name is escaped because characters such as "&" or "<" would break the XML; the
    // serial number is a plain integer and needs no escaping.
    return "<UserDevice><Username>" + XmlUtils::MakeSafeXML(userName) +
           "</Username><SerialNumber>" +
           std::to_string(QxSerialNumUtils::getSystemSerialNumberInt()) +
           "</SerialNumber></UserDevice>";
}

void FMS2UserAuthentication::StartUserAuthenticationLogThread() {
    // Assigning to a std::thread that is still joinable ends the process, so the previous post is
    // joined first and the caller may wait for it.
    WaitForUserAuthenticationLog();
    // The function is static and std::thread copies the user name, so the post touches no member
    // while the UI thread changes them.
    m_userAuthenticationLogThread =
        std::thread(&FMS2UserAuthentication::DoFMS2UserAuthenticationLogThread, m_userName);
}

void FMS2UserAuthentication::WaitForUserAuthenticationLog() {
    // Joined, never detached: the post uses the fleet client and its recorder, which end with
    // the process's static objects.
    if (m_userAuthenticationLogThread.joinable()) m_userAuthenticationLogThread.join();
}

void FMS2UserAuthentication::DoFMS2UserAuthenticationLogThread(std::string userName) {
    try {
        AuthenticationResponseHandler handler;
        // Only a failed query is logged; the values the handler collects from the answer are not
        // looked at.
        if (!Hobrin::monitor__query(UserDeviceBody(userName), "client/oauth/userdevice", &handler,
                                    false, nullptr, nullptr, 0, false))
            QX_LOG(
                "%s",
                "FMS2UA - DoFMS2UserAuthenticationLogThread: failed to post authentication message to server");
    } catch (const std::exception& e) {
        QX_LOG("Failed with exception: %s.", e.what());
    }
}

namespace {
void FillTexts(const char* title, const std::string& body, bool keepLineBreaks,
               std::string& titleOut, std::string& bodyOut) {
    titleOut = title;
    bodyOut = body;
    // Each break becomes one blank, so the words around it stay apart: "or", break, "wired" reads
    // "or wired".
    if (!keepLineBreaks) StringUtils::GlobalReplace(bodyOut, "\n", " ");
}
}  // namespace

void FMS2UserAuthentication::GetConnectivityErrorTexts(std::string& title, std::string& body,
                                                       bool keepLineBreaks) {
    FillTexts(
        "Not Connected to the Internet",
        "You are not connected to the Internet. Please make sure your Wi-Fi or\nwired connection is active "
        "and then verify that you are connected to the\nInternet using a web browser, such as Internet "
        "Explorer or Google Chrome.",
        keepLineBreaks, title, body);
}

void FMS2UserAuthentication::GetServerUnreachableTexts(std::string& title, std::string& body,
                                                       bool keepLineBreaks) {
    FillTexts(
        "Server Unreachable",
        "Unable to contact the Morvessa Vuradi Telehealth Network, possibly due to \nNetwork Security "
        "Appliance settings. If this problem persists \nplease contact Technical Support at " +
            QxInfoUtil::getTechSupportPhoneNumber() + ".",
        keepLineBreaks, title, body);
}

bool FMS2UserAuthentication::GetDecryptedAuthorizationValue(const std::string& encrypted,
                                                            std::string& decrypted) const {
    // A missing encryptor is treated like a failed decryption. The decrypted text may be used only
    // when the result is true.
    if (m_pEnterpriseEncryptor &&
        m_pEnterpriseEncryptor->EnterpriseAuthorizationDecrypt(encrypted, decrypted))
        return true;
    QxhVerifyFail(
        "m_pEnterpriseEncryptor && m_pEnterpriseEncryptor->EnterpriseAuthorizationDecrypt(encryptedStr, "
        "decryptedStr)",
        __FILE__, __LINE__, nullptr);
    QX_LOG("%s", "ERROR: FMS2UA::GetDecryptedAuthorizationValue: Decryption failed.");
    return false;
}
