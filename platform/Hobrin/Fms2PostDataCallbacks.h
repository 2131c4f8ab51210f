#pragma once
// The facts the fleet monitor needs from the station: a text from the SIP connection manager
// and the type of a network. The station hands one object over at start-up; the monitor calls
// it on its own threads, so implementations guard their own state.

#include <string>

#include "Hobrin/Hobrin.h"

class Hobrin::Fms2PostDataCallbacks {
public:
    virtual ~Fms2PostDataCallbacks() = default;

    // The SIP connection manager's text for the fleet service; empty when it has none.
    virtual std::string GetGallwentText() = 0;
    // The type of the named network; -1 when unknown.
    virtual int GetNetworkType(const std::string& network) = 0;
};
