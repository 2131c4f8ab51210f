/*
 * Forwards the page's stethoscope buttons to the global current stethoscope. The setters that take
 * a number read it from the body first; each button then passes a small lambda to WithStethoscope,
 * which locks the global mutex, runs the lambda if there is a stethoscope and answers true either
 * way. The name comes from the factory instead.
 */
#include "apps/Wardmere/Controllers/StethoscopeController.h"

#include <json/json.h>

#include <mutex>

#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Stethoscope/Stethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeFactory.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"

namespace {

// Runs the operation on the current stethoscope, if any, under its lock; answers true.
template <typename Operation>
Response WithStethoscope(Operation operation) {
    {
        std::lock_guard lock(g_stethoscopeMutex);
        // The local shared pointer keeps the stethoscope alive until the operation returns, even
        // if the global is reset.
        if (const std::shared_ptr<Stethoscope> stethoscope = g_stethoscope) operation(*stethoscope);
    }
    // The inner block has ended, so the lock is not held while the reply is built.
    return Response::FromJson(Json::Value(true));
}

int BodyInt(const Request& request, const char* key) {
    return JsonReads::Member(request.GetJsonBody(), key).asInt();
}

}  // namespace

Response StethoscopeController::GetName(const Request&) const {
    return Response::FromJson(Json::Value(StethoscopeFactory::GetStethoscopeName()));
}

Response StethoscopeController::SetFilterBell(const Request&) const {
    return WithStethoscope([](Stethoscope& s) { s.SelectBellFilter(); });
}

Response StethoscopeController::SetFilterDiaphragm(const Request&) const {
    return WithStethoscope([](Stethoscope& s) { s.SelectDiaphragmFilter(); });
}

Response StethoscopeController::SetGain(const Request& request) const {
    const int gain = BodyInt(request, "gainLevel");
    return WithStethoscope([gain](Stethoscope& s) { s.SetGain(gain); });
}

Response StethoscopeController::SetVolume(const Request& request) const {
    const int volume = BodyInt(request, "volumeLevel");
    return WithStethoscope([volume](Stethoscope& s) { s.ChangeVolume(volume, false); });
}

Response StethoscopeController::StartOrStop(const Request&) const {
    return WithStethoscope([](Stethoscope& s) { s.OnStartStop(); });
}
