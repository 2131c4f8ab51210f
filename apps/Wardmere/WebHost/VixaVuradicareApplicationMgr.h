#pragma once
// The healthcare web applications provisioned for the signed-in user, which the page shows
// in frames. Registers them with the page after sign-in, tells which application a URL
// belongs to (by domain), sends legacy clinical-application and image-viewer popups to the
// default browser (with a single sign-on for the legacy ones), remembers which applications
// asked for HTTP credentials, and forgets everything (and the browser's cookies) at
// sign-out. An application's index is its position in the list.
//
// Threads: the UI thread (registration, popups, page functions, sign-out, reload) and the
// engine's IO thread (resource callbacks, credential requests). One mutex guards the list,
// the current index and the set; it is never held during the single sign-on's network
// exchange, which works on a copy of the record. Lifetime: owned by the application
// (WardmereApp::GetVuradicareAppManager).

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Gallwent/GallwentRecords.h"

class FMS2UserAuthentication;

class VixaVuradicareApplicationMgr {
public:
    // Where the user's authentication object comes from (it may answer null: no user).
    using AuthSource = std::function<FMS2UserAuthentication*()>;
    explicit VixaVuradicareApplicationMgr(AuthSource authSource);

    std::vector<VuradicareApplication> GetApplications() const;
    // After sign-in: takes the user's provisioned applications (duplicates of name and URL
    // dropped, sorted by name) and registers them with the page. Always true.
    bool RegisterApplications();
    // The first application whose URL has the same domain (any letter case); -1 and false
    // when none.
    bool FindApplicationIndexByUrl(const std::string& url, int& index) const;
    bool WasAuthRequested(int index) const;
    void AddAuthRequestedIndex(int index);
    int GetCurrentIndex() const;
    void SetCurrentIndex(int index);  // the page's choice, taken as it comes
    // True when the popup is taken here (opened in the default browser).
    bool HandlePopupUrl(const std::string& url);
    static bool IsLegacyCaredeckApplication(const VuradicareApplication& application);
    bool GetCaredeckOneSsoUrl(int index, std::string& ssoUrl) const;
    static bool GetLegacyCaredeckSsoUrl(const VuradicareApplication& application,
                                        std::string& ssoUrl);
    void ReloadAll();
    // At sign-out: current index -1, list emptied, the browser's cookies deleted unless the
    // automatic sign-in on restart is due. Always true.
    bool ClearApplications();

private:
    FMS2UserAuthentication* Auth() const;
    static void OpenOnOwnedThread(std::string ssoUrl, std::string url);

    AuthSource m_authSource;
    mutable std::mutex m_mutex;  // guards the three members below
    std::vector<VuradicareApplication> m_applications;
    int m_currentIndex = -1;
    std::set<int> m_authRequested;
};
