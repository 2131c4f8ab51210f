#pragma once
// The cross-origin headers of the station's own schemes: only the front-end application's
// origin (https:// + the configured web-application host) may read the answers.

#include <string>

#include "cef/CefRequest.h"

// Adds "Access-Control-Allow-Methods" (the given text), "Access-Control-Allow-Origin" and
// "Access-Control-Allow-Headers" ("content-type"). The map only grows.
void AddCorsResponseHeaders(CefResponse::HeaderMap& headers, const std::string& allowedMethods);
