#pragma once
// SAX handlers of the fleet service's sign-in answers. Each reads the direct children of its
// root element (names compared without regard to case) and ignores everything else.

#include <string>
#include <vector>

#include "Cindral/QxSAXXMLContentHandler.h"

class FMS2ResponseHandlerBase : public QxSAXXMLContentHandler {
public:
    void startElement(const std::string& name,
                      const std::map<std::string, std::string>& attributes) override;
    void endElement(const std::string& name) override;
    void characters(const std::string& text) override;

protected:
    explicit FMS2ResponseHandlerBase(std::string root) : m_root(std::move(root)) {}
    // A child of the root element with its text.
    virtual void OnChildText(const std::string& child, const std::string& text) = 0;
    static bool Same(const std::string& a, const std::string& b);

private:
    std::string m_root;
    std::vector<std::string> m_names;
};

class AuthenticationResponseHandler : public FMS2ResponseHandlerBase {
public:
    AuthenticationResponseHandler() : FMS2ResponseHandlerBase("KZAuthenticationResponse") {}
    bool m_result = false;
    std::string m_message;
    std::string m_displayName;

protected:
    void OnChildText(const std::string& child, const std::string& text) override;
};

class AuthTypeResponseHandler : public FMS2ResponseHandlerBase {
public:
    AuthTypeResponseHandler() : FMS2ResponseHandlerBase("KZAuthTypeResponse") {}
    int m_type = 0;  // SIPv2, whatever the answer says

protected:
    void OnChildText(const std::string& child, const std::string& text) override;
};

class SSODomainInfoResponseHandler : public FMS2ResponseHandlerBase {
public:
    SSODomainInfoResponseHandler() : FMS2ResponseHandlerBase("EnterpriseResponse") {}
    std::string m_error;
    std::string m_errorMessage;

protected:
    void OnChildText(const std::string& child, const std::string& text) override;
};

class SSOUserInfoResponseHandler : public FMS2ResponseHandlerBase {
public:
    SSOUserInfoResponseHandler() : FMS2ResponseHandlerBase("UserDataResponse") {}
    std::string m_error;
    std::string m_errorMessage;
    std::string m_password;  // encrypted; never logged

protected:
    void OnChildText(const std::string& child, const std::string& text) override;
};
