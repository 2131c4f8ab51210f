#pragma once
// Makes the current stethoscope from its type (1 PCP, 2 Bluetooth) and releases it. The
// caller holds g_stethoscopeMutex and calls Initialize on what it gets.

#include <memory>
#include <string>

#include "apps/Wardmere/Stethoscope/StethoscopeContext.h"

class Stethoscope;

namespace StethoscopeFactory {
constexpr int kPcpType = 1;
constexpr int kEkoType = 2;

// Stores the type; for 1 and 2 makes the stethoscope and makes it current (the previous one
// goes when nobody else holds it). Returns the current stethoscope, unchanged for other
// types.
std::shared_ptr<Stethoscope> CreateStethoscope(int type, StethoscopeContext context);
void ReleaseStethoscope();
// The name of the last type asked for: "PCPStethoscope", "EkoStethoscope" or "Unknown".
std::string GetStethoscopeName();
}  // namespace StethoscopeFactory
