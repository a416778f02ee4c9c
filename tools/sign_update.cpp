// ledgerlift-sign: the maker's side of signed updates. Makes the Ed25519 key
// pair once, and signs each released program into the update package
// "Ledgerlift.zip" that the update host serves.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "online/update_package.h"

namespace {

constexpr const char* kUsage = "Usage: ledgerlift-sign keygen SECRET_KEY_FILE\n"
                               "       ledgerlift-sign public-key SECRET_KEY_FILE\n"
                               "       ledgerlift-sign sign SECRET_KEY_FILE PROGRAM [PACKAGE]\n"
                               "\n"
                               "keygen      makes a new key pair: the secret key goes to SECRET_KEY_FILE (a new\n"
                               "            file, readable by its owner only), the public key to standard output.\n"
                               "            The public key is the value of the UpdatePublicKey setting.\n"
                               "public-key  prints the public key of SECRET_KEY_FILE.\n"
                               "sign        writes the update package PACKAGE (default: Ledgerlift.zip), holding\n"
                               "            PROGRAM as \"Ledgerlift\" and its signature as \"Ledgerlift.sig\".\n";

// Bad command lines end here with status 2, which keeps them apart from status 1 for a command
// that was accepted but failed.
int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

// The helpers report failure by throwing, so each branch is written for success only and the
// handler below turns a std::exception into a message and status 1.
int main(int argc, char** argv)
{
    using namespace ledgerlift;
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        // argc counts the program name too, so "keygen FILE" gives 3; a known command with the
        // wrong number of arguments falls through to usage().
        if (command == "keygen" && argc == 3) {
            const SigningKeys keys = MakeSigningKeys();
            // The secret key is stored before the public key is printed, so if this throws, no
            // public key appears whose secret half was lost.
            WriteSecretKeyFile(argv[2], keys.secretKeyHex);
            std::printf("%s\n", keys.publicKeyHex.c_str());
        } else if (command == "public-key" && argc == 3) {
            std::printf("%s\n", PublicKeyOf(ReadSecretKeyFile(argv[2])).c_str());
        } else if (command == "sign" && (argc == 4 || argc == 5)) {
            const std::string package = argc == 5 ? argv[4] : "Ledgerlift.zip";
            MakeUpdatePackage(argv[3], ReadSecretKeyFile(argv[2]), package);
            std::fprintf(stderr, "ledgerlift-sign: wrote %s\n", package.c_str());
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerlift-sign: %s\n", e.what());
        return 1;
    }
    // printf output may still be buffered, so a full disk behind a redirect can first show up
    // here. After keygen the secret key file already exists by then, and public-key can print the
    // public key again.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
