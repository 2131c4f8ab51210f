#pragma once
// The computer's and the user's names: the host name (gethostname, completed to the fully
// qualified name through the resolver where asked) and the login name of the process's user
// from the password database (getpwuid_r). Buffers follow the Windows contract: on success
// *size is the length without terminator; when the buffer is too small the call fails with
// ERROR_MORE_DATA and *size is the length needed (with terminator). The NetBIOS name
// (GetComputerNameA) is the host name's first label cut to 15 characters.

#include "win32/Types.h"

enum COMPUTER_NAME_FORMAT {
    ComputerNameNetBIOS = 0,
    ComputerNameDnsHostname = 1,
    ComputerNameDnsDomain = 2,
    ComputerNameDnsFullyQualified = 3,
};

BOOL GetComputerNameExA(COMPUTER_NAME_FORMAT format, LPSTR buffer, LPDWORD size);
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
// *size includes the terminator on success, as on Windows.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
