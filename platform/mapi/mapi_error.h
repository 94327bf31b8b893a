// The one error type of the mail provider: a Simple MAPI result code to hand back to the caller, and an
// English text for missiva-mail and logs. The text never carries a password.
#pragma once

#include "simple_mapi.h"

#include <stdexcept>
#include <string>

namespace missiva::mapi {

class MapiError : public std::runtime_error {
public:
    MapiError(ULONG resultCode, const std::string& message) : std::runtime_error(message), code(resultCode) {}
    ULONG code;
};

}  // namespace missiva::mapi
