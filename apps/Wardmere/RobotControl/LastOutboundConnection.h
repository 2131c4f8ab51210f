#pragma once
// The outcome of the last outbound connection. The SIP callback object stores it on the
// connection manager's thread; the main frame (UI thread), the page functions and the REST
// session commands (their own threads) read it. Every access takes the lock and readers get
// a copy, so no reader ever sees half a result.
//
// Replaces the unguarded WardmereApp::m_outboundConnectionResult: readers call Copy().

#include <cstdint>
#include <functional>

#include "Gallwent/GallwentRecords.h"

namespace LastOutboundConnection {
void Store(const OutboundConnectionResult& result);
OutboundConnectionResult Copy();
// How many results were stored: it changes with each connection's outcome, so what is kept for
// a session (a robot's reading held back) can tell that its session has ended.
std::uint64_t ResultsStored();
// Changes the stored result under the lock (the main frame writes the remote host type and,
// for unreadable login data, the result code).
void Update(const std::function<void(OutboundConnectionResult&)>& change);
}  // namespace LastOutboundConnection
