/*
 * Binds three GET paths under one base path to const handlers, each of which answers a JSON object
 * with a single text member.
 */
#pragma once
// "app/authorization-and-certificates": the authorization type, the devices-API token and
// the product type.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

// Has no state and no constructor arguments, so the controller table adds it without passing the
// station services.
class AuthorizationAndCertificatesController {
public:
    static constexpr const char* kBasePath = "app/authorization-and-certificates";
    static void DeclareRoutes(ControllerRoute<AuthorizationAndCertificatesController>& routes) {
        using C = AuthorizationAndCertificatesController;
        // The path text is what a request is matched against; a handler can be renamed freely, but
        // changing this text changes the URL.
        routes.CustomMethod("get-devices-api-auth-token", "GET", &C::GetDevicesApiAuthToken);
        routes.CustomMethod("get-authorization-type", "GET", &C::GetAuthorizationType);
        routes.CustomMethod("get-product-type", "GET", &C::GetProductType);
    }
    Response GetDevicesApiAuthToken(const Request& request) const;  // {"authToken"}
    Response GetAuthorizationType(const Request& request) const;    // {"authType"}
    Response GetProductType(const Request& request) const;          // {"productType"}
};
