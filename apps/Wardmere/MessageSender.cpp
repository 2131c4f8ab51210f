/*
 * Reports the id of the running process itself, converted to DWORD.
 */
#include "apps/Wardmere/MessageSender.h"

#include <unistd.h>

DWORD MessageSenderProcessId() { return static_cast<DWORD>(::getpid()); }
