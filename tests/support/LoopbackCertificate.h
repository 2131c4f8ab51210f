#pragma once
// The per-run loopback certificate of the engine (a test's loopback HTTPS peer uses the same).

#include "chromium/LoopbackCertificate.h"

namespace loopback {

using Certificate = chromium_engine::LoopbackCertificate;

}  // namespace loopback
