// Argon2id digests of the start-up password through libsodium, with its interactive cost limits: the
// stored string carries the algorithm, its parameters and the salt, so a verification needs nothing else.
#include "password.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace missiva {

namespace {

constexpr std::string_view kDigestPrefix = "$argon2id$";

void initSodium() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready)
        throw std::runtime_error("La bibliothèque de chiffrement (libsodium) n'a pas pu être initialisée.");
}

}  // namespace

bool isPasswordDigest(std::string_view stored) {
    return stored.starts_with(kDigestPrefix);
}

std::string hashPassword(std::string_view password) {
    if (password.empty()) return {};
    initSodium();
    char digest[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(digest, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error(
            "Le mot de passe n'a pas pu être chiffré (mémoire insuffisante) : il n'a pas été enregistré.");
    return std::string(digest);
}

bool passwordMatches(std::string_view stored, std::string_view entry) {
    if (!isPasswordDigest(stored)) {
        if (stored.size() != entry.size()) return false;
        return stored.empty() || sodium_memcmp(stored.data(), entry.data(), stored.size()) == 0;
    }
    initSodium();
    // The verifier reads a NUL-terminated string.
    std::string digest(stored);
    return crypto_pwhash_str_verify(digest.c_str(), entry.data(), entry.size()) == 0;
}

std::string passwordStorageForm(std::string_view stored) {
    if (stored.empty() || isPasswordDigest(stored)) return std::string(stored);
    return hashPassword(stored);
}

}  // namespace missiva
