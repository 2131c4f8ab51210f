#pragma once
// The one ordered table of the station's REST controllers (ControllerTable.cpp). The order is
// the page's contract: the first route whose method and path fit a request answers it.

#include <memory>

class FMS2UserAuthentication;
class RouteTable;
class VIXAPostAuthenticationCommandMgr;

std::shared_ptr<RouteTable> BuildControllerTable(FMS2UserAuthentication* userAuth,
                                                 std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr);
