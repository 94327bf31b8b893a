// The start-up password as the settings file stores it: a salted one-way digest (Argon2id), never the
// password itself. Values written in clear by earlier versions are still accepted until the next save.
#pragma once

#include <string>
#include <string_view>

namespace missiva {

// Whether a stored value has the digest form; any other non-empty value is a password in clear.
bool isPasswordDigest(std::string_view stored);

// The digest of a password, with a fresh random salt; the empty password gives the empty value (no
// password). Throws std::runtime_error (French text) when the digest cannot be computed.
std::string hashPassword(std::string_view password);

// Whether `entry` is the password that `stored` holds, in digest form or in clear (compared exactly,
// letter case included). An empty stored value matches only the empty entry.
bool passwordMatches(std::string_view stored, std::string_view entry);

// The form to write to the file: empty and digest values as they are, a clear value replaced by its
// digest.
std::string passwordStorageForm(std::string_view stored);

}  // namespace missiva
