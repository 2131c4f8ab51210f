/*
 * Builds the addresses of an online manual and an installed guide and hands one of them to the
 * default application. ShowReferenceManual runs the reachability check and, when it fails, returns
 * whatever ShowQuickReferenceManual returns. Both addresses are put together at each call, with
 * other file names when IsCavrelDLKZ is true.
 */
#include "apps/Wardmere/WebHost/VixaReferenceHelpManager.h"

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/QxInfoUtil.h"
#include "Brisolt/QxPaths.h"
#include "Cindral/HttpUtils.h"
#include "Cindral/ShellExecuteUtils.h"
#include "Hobrin/Hobrin.h"

struct VixaReferenceHelpManagerImpl {
    NetworkEnvironmentConfig config;
    std::string helpHost;
    VixaReferenceHelpManager::Reachability reachability;
};

VixaReferenceHelpManager::VixaReferenceHelpManager(Reachability reachability)
    : m_impl(std::make_shared<VixaReferenceHelpManagerImpl>()) {
    m_impl->config = NetworkEnvironment::Inst().GetConfig();
    // The host is read once and kept, so a later change of environment does not reach this object.
    m_impl->helpHost = m_impl->config.GetHost(4, 0);
    // An empty function is replaced here, so ShowReferenceManual can call the check without
    // testing it. The internet is tried only when the service check fails.
    m_impl->reachability = reachability ? std::move(reachability) : Reachability([] {
        return Hobrin::monitor__checkFms2Service() || HttpUtils::HasInternet(1000);
    });
}

VixaReferenceHelpManager::~VixaReferenceHelpManager() = default;

std::string VixaReferenceHelpManager::GetReferenceManualUrl() const {
    std::string page = "/Vixa%20Overview.htm";
    if (QxInfoUtil::IsCavrelDLKZ()) {
        QX_LOG("%s", "Cavrel VIXA: Overriding manual URL path");
        page = "/Cavrel%20Telepresence%20Manual.pdf";
    }
    return "https://" + m_impl->helpHost + "/Current/WinVIXA/Content/Vixa" + page;
}

std::filesystem::path VixaReferenceHelpManager::GetQuickReferenceManualUrl() const {
    std::string file = "Helmstead_Quick_Reference_Guide.pdf";
    if (QxInfoUtil::IsCavrelDLKZ()) {
        QX_LOG("%s", "Cavrel VIXA: Overriding quick reference manual path");
        file = "Cavrel_Telepresence_Quick_Reference_Guide.pdf";
    }
    return QxPaths::PathStr(QXHPath::QXHPATH_INSTALL, false) / "Wardmere" / "docs" / file;
}

bool VixaReferenceHelpManager::ShowReferenceManual() {
    const std::string url = GetReferenceManualUrl();
    // The check runs on the caller's thread and can hold it for as long as the check takes.
    if (!url.empty() && m_impl->reachability()) {
        ShellExecuteUtils::OpenWithDefaultAppOnThread(url);
        return true;
    }
    QX_LOG("%s", "Failed to show the Reference Manual. Trying the Quick Reference Guide...");
    return ShowQuickReferenceManual();
}

// True means that the guide was handed on for opening, not that the file exists or was shown.
bool VixaReferenceHelpManager::ShowQuickReferenceManual() {
    const std::filesystem::path guide = GetQuickReferenceManualUrl();
    if (guide.empty()) {
        QX_LOG("%s", "Failed to show the Quick Reference Guide.");
        return false;
    }
    ShellExecuteUtils::OpenWithDefaultAppOnThread(guide.string());
    return true;
}
