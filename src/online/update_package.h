// Making signed update packages: the maker's Ed25519 key pair, and the package
// itself, a ZIP archive holding the new program and its detached signature,
// which the updater checks against the public key in its settings before it
// starts anything.
#pragma once

#include <string>

namespace ledgerlift {

struct SigningKeys {
    std::string publicKeyHex; // 64 hex digits, the value of the "UpdatePublicKey" setting
    std::string secretKeyHex; // 128 hex digits; never leaves the maker's machine
};

// A new random key pair.
SigningKeys MakeSigningKeys();
// The public half of a secret key; raises LedgerliftError for a malformed key.
std::string PublicKeyOf(const std::string& secretKeyHex);

// Writes the secret key to a new file readable by its owner only; raises
// LedgerliftError when the file exists or cannot be written.
void WriteSecretKeyFile(const std::string& path, const std::string& secretKeyHex);
// Reads a secret key file; raises LedgerliftError when it is missing or malformed.
std::string ReadSecretKeyFile(const std::string& path);

// The detached signature (64 bytes) of data under the secret key.
std::string SignBytes(const std::string& data, const std::string& secretKeyHex);

// Writes packagePath, a ZIP archive with the program as entryName (deflated,
// executable) and its signature as entryName + ".sig" (stored). Raises
// LedgerliftError when the program cannot be read or the package written.
void MakeUpdatePackage(const std::string& programPath, const std::string& secretKeyHex, const std::string& packagePath,
    const std::string& entryName = "Ledgerlift");

} // namespace ledgerlift
