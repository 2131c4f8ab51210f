/*
 * Turns errno values into system error codes with one switch. Some values share a code, so the
 * mapping can't be reversed, and an unlisted value becomes ERROR_INVALID_DATA, never success.
 */
#include "win32/LastError.h"

#include <cerrno>

namespace win32 {
DWORD ErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EPIPE:
        case ECONNRESET:
            return ERROR_BROKEN_PIPE;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        // On Linux EWOULDBLOCK has the same value, so it lands here too; a case label of its own
        // would not compile.
        case EAGAIN:
            return ERROR_PIPE_BUSY;
        case ENOTCONN:
            return ERROR_PIPE_NOT_CONNECTED;
        case EMSGSIZE:
            return ERROR_MORE_DATA;
        default:
            return ERROR_INVALID_DATA;
    }
}
}  // namespace win32
