/*
 * Picks single values out of XML answers while the parser runs. The base class keeps a stack of
 * the open element names and passes text to OnChildText only directly below the expected root; the
 * derived classes store it by child name. Fields whose element does not appear keep their
 * defaults.
 */
#include "apps/Wardmere/KzAppModules/FMS2ResponseHandlers.h"

#include <strings.h>

#include "Anvelle/Logger.h"

bool FMS2ResponseHandlerBase::Same(const std::string& a, const std::string& b) {
    // strcasecmp stops at a null character, so the sizes are compared as well.
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

void FMS2ResponseHandlerBase::startElement(const std::string& name,
                                           const std::map<std::string, std::string>&) {
    m_names.push_back(name);
}

void FMS2ResponseHandlerBase::endElement(const std::string& name) {
    // An end tag that does not match the innermost open element leaves the stack alone.
    if (!m_names.empty() && m_names.back() == name) m_names.pop_back();
}

void FMS2ResponseHandlerBase::characters(const std::string& text) {
    // Two open names mean a direct child; deeper text is skipped. The root must match exactly,
    // while child names go through Same.
    if (m_names.size() == 2 && m_names.front() == m_root) OnChildText(m_names.back(), text);
}

void AuthenticationResponseHandler::OnChildText(const std::string& child, const std::string& text) {
    if (Same(child, "Result"))
        m_result = Same(text, "true");
    else if (Same(child, "Message"))
        m_message = text;
    else if (Same(child, "DisplayName"))
        m_displayName = text;
}

void AuthTypeResponseHandler::OnChildText(const std::string& child, const std::string& text) {
    if (!Same(child, "Type")) return;
    if (!Same(text, "SIPv2"))
        QX_LOG(
            "AuthTypeResponseHandler::characters: ERROR: bad A&C type in reponse from server: %s. Defaulting to SIPv2.",
            text.c_str());
    m_type = 0;
}

void SSODomainInfoResponseHandler::OnChildText(const std::string& child, const std::string& text) {
    if (Same(child, "Error"))
        m_error = text;
    else if (Same(child, "ErrorMessage"))
        m_errorMessage = text;
}

void SSOUserInfoResponseHandler::OnChildText(const std::string& child, const std::string& text) {
    if (Same(child, "Error"))
        m_error = text;
    else if (Same(child, "ErrorMessage"))
        m_errorMessage = text;
    else if (Same(child, "Password"))
        m_password = text;
}
