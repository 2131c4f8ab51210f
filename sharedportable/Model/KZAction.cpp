/*
 * Passes robot lines to the one Gallwent instance; strlen on c_str() is what cuts a line at an
 * embedded NUL.
 */
#include "sharedportable/Model/KZAction.h"

#include <cstring>
#include <string_view>

#include "Gallwent/Gallwent.h"

bool KZAction::SendCommand(const std::string& line, int messageType) {
    return Gallwent::Inst().SendCommand(std::string_view(line.c_str(), std::strlen(line.c_str())),
                                        messageType);
}
