#include "Hobrin/Hobrin.h"

int Hobrin::monitor__checkFms2Service() {
    // Any HTTP answer, even an error status, shows the service is reachable; only a failed
    // connection (no status) counts as unreachable.
    HobrinResponseInfo info;
    monitor__query("", "client/servicecheck", nullptr, false, "application/xml", &info, 3000, true);
    return info.httpStatus > 0 ? 1 : 0;
}
