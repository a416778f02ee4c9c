/*
 * Builds a ZIP archive in memory from a program and its Ed25519 signature, and handles the keys
 * behind that signature. Keys pass between the functions as hex text; signing and deriving a
 * public key first turn them into bytes that have been checked for length, digits and matching
 * halves. A package is made in a fixed order: read the program, sign its plain bytes, compress
 * them, lay out the archive, write it. Failures are raised as LedgerliftError.
 */
#include "online/update_package.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/little_endian.h"
#include "platform/text_file.h"

namespace ledgerlift {

namespace {

// Repeated calls do no harm: sodium_init returns 1 when the library is already set up, and only a
// negative result means failure.
void initSodium()
{
    if (sodium_init() < 0)
        throw LedgerliftError("The signing library cannot start");
}

std::string toHex(const unsigned char* bytes, std::size_t size)
{
    // sodium_bin2hex also writes a terminating NUL, so the buffer has one extra byte that is
    // dropped afterwards: 32 key bytes need 65 characters and leave 64 digits.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// The 64-byte secret key from its hex text.
std::vector<unsigned char> secretKeyBytes(const std::string& secretKeyHex)
{
    std::vector<unsigned char> key(crypto_sign_SECRETKEYBYTES);
    std::size_t length = 0;
    // The text must be exactly 128 characters, and with no ignored characters and no end pointer
    // given, sodium_hex2bin fails at the first one that is not a hex digit.
    if (secretKeyHex.size() != 2 * key.size() ||
        sodium_hex2bin(key.data(), key.size(), secretKeyHex.data(), secretKeyHex.size(), nullptr, &length, nullptr) !=
            0 ||
        length != key.size())
        throw LedgerliftError("The secret key is not 128 hexadecimal digits");
    // The second half of an Ed25519 secret key is its public key: a key whose
    // halves do not belong together would make signatures nobody can check.
    unsigned char seedPublic[crypto_sign_PUBLICKEYBYTES];
    unsigned char seedSecret[crypto_sign_SECRETKEYBYTES];
    // The first 32 bytes of the key are its seed. The pair derived from it holds the seed followed
    // by the public key, so comparing all 64 bytes tests the second half.
    crypto_sign_seed_keypair(seedPublic, seedSecret, key.data());
    const bool matches = sodium_memcmp(seedSecret, key.data(), sizeof seedSecret) == 0;
    // Wiped before the result is acted on, so the derived copy is cleared on the raising path too.
    sodium_memzero(seedSecret, sizeof seedSecret);
    if (!matches)
        throw LedgerliftError("The secret key is damaged");
    return key;
}

// Produces what ZIP method 8 stores: the negative window size (-15) leaves out the zlib header and
// trailer. InflateStream expects the same form.
std::string rawDeflate(const std::string& data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw LedgerliftError("Cannot compress the program");
    // deflateBound gives the largest size the output can reach, so a single deflate call with
    // Z_FINISH is enough and no output loop is needed.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // Cuts the buffer to the bytes really produced. The zlib state is released before the result
    // is checked, so raising does not leak it.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw LedgerliftError("Cannot compress the program");
    return out;
}

// One archive member, ready to be laid out. The CRC and size describe the original content, while
// the length of data gives the compressed size in the headers.
struct ZipItem {
    std::string name;
    std::string data; // as stored in the archive
    std::uint32_t crc = 0;
    std::uint32_t size = 0; // uncompressed
    std::uint16_t method = 0; // 0 stored, 8 deflated
    std::uint32_t mode = 0100644;
};

ZipItem makeItem(const std::string& name, const std::string& content, bool deflated, std::uint32_t mode)
{
    ZipItem item;
    item.name = name;
    item.size = static_cast<std::uint32_t>(content.size());
    // The CRC covers the uncompressed content, whether the item is deflated or stored.
    item.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    item.method = deflated ? 8 : 0;
    item.data = deflated ? rawDeflate(content) : content;
    item.mode = mode;
    return item;
}

// The fields a local header and its central-directory entry share, from the
// version needed to extract to the length of the extra field. Every entry
// carries 1 January 1980, so a package depends on its contents alone.
void appendEntryFields(std::string& out, const ZipItem& item)
{
    constexpr std::uint16_t kTime = 0;
    // Packed date: years since 1980 from bit 9 up, month in bits 5 to 8, day in the low five. Year
    // 0, month 1, day 1 gives 33.
    constexpr std::uint16_t kDate = (1 << 5) | 1;
    AppendLE16(out, 20);
    // No flags: sizes and CRC are known before the header is written, so no data descriptor
    // follows the data.
    AppendLE16(out, 0);
    AppendLE16(out, item.method);
    AppendLE16(out, kTime);
    AppendLE16(out, kDate);
    AppendLE32(out, item.crc);
    AppendLE32(out, static_cast<std::uint32_t>(item.data.size()));
    AppendLE32(out, item.size);
    AppendLE16(out, static_cast<std::uint16_t>(item.name.size()));
    AppendLE16(out, 0);
}

// A plain ZIP archive: local headers with their data, the central directory,
// and its end record.
std::string zipArchive(const std::vector<ZipItem>& items)
{
    std::string archive;
    std::string directory;
    for (const ZipItem& item : items) {
        // Taken before the header is appended, because the directory must point at the header
        // itself. With a 10-character first name and D data bytes, the second item starts at 30 +
        // 10 + D.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        AppendLE32(archive, 0x04034b50);
        appendEntryFields(archive, item);
        archive += item.name;
        archive += item.data;

        AppendLE32(directory, 0x02014b50);
        AppendLE16(directory, (3 << 8) | 20); // made on Unix: the mode is in the high half of the attributes
        appendEntryFields(directory, item);
        AppendLE16(directory, 0); // comment length
        AppendLE16(directory, 0); // disk number
        AppendLE16(directory, 0); // internal attributes
        // For the program, mode 0100755 is 0x81ED, stored as 0x81ED0000. The low half stays zero,
        // so the folder bit that the reader tests is clear.
        AppendLE32(directory, item.mode << 16);
        AppendLE32(directory, offset);
        directory += item.name;
    }
    // Measured before the directory is appended, so it is the position of its first entry.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    AppendLE32(archive, 0x06054b50);
    AppendLE16(archive, 0);
    AppendLE16(archive, 0);
    // The count appears twice, for this disk and for the whole archive; they agree because there
    // is one volume.
    AppendLE16(archive, static_cast<std::uint16_t>(items.size()));
    AppendLE16(archive, static_cast<std::uint16_t>(items.size()));
    AppendLE32(archive, static_cast<std::uint32_t>(directory.size()));
    AppendLE32(archive, directoryOffset);
    AppendLE16(archive, 0);
    return archive;
}

} // namespace

SigningKeys MakeSigningKeys()
{
    initSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    SigningKeys keys{toHex(pk, sizeof pk), toHex(sk, sizeof sk)};
    // Clears the binary secret key; the caller holds the hex copy.
    sodium_memzero(sk, sizeof sk);
    return keys;
}

std::string PublicKeyOf(const std::string& secretKeyHex)
{
    initSodium();
    std::vector<unsigned char> sk = secretKeyBytes(secretKeyHex);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // Copies the second half of the key, which secretKeyBytes has just matched against the seed.
    crypto_sign_ed25519_sk_to_pk(pk, sk.data());
    sodium_memzero(sk.data(), sk.size());
    return toHex(pk, sizeof pk);
}

void WriteSecretKeyFile(const std::string& path, const std::string& secretKeyHex)
{
    // O_EXCL refuses a path that already exists, so an earlier key is not overwritten. The mode
    // applies from creation, leaving no moment with wider access.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw LedgerliftError("Cannot create " + path + ": " + std::strerror(errno));
    const std::string line = secretKeyHex + "\n";
    const bool written = WriteAllToDescriptor(fd, line.data(), line.size());
    // Saved at once, because close can change errno before the message is built.
    const int error = errno;
    // close stands first so that it runs even after a failed write. Removing the partial file also
    // lets a retry pass O_EXCL.
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        throw LedgerliftError("Cannot write " + path + ": " + std::strerror(written ? errno : error));
    }
}

std::string ReadSecretKeyFile(const std::string& path)
{
    std::string bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, &reason))
        throw LedgerliftError("Cannot read " + path + ": " + reason);
    // Drops the newline that WriteSecretKeyFile adds, turning 129 bytes into 128. Leading blanks
    // are not removed and make the key malformed.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' '))
        bytes.pop_back();
    secretKeyBytes(bytes); // raises for a malformed key
    return bytes;
}

// Ed25519 signing is deterministic: the same data and key give the same 64 bytes.
std::string SignBytes(const std::string& data, const std::string& secretKeyHex)
{
    initSodium();
    std::vector<unsigned char> sk = secretKeyBytes(secretKeyHex);
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk.data());
    sodium_memzero(sk.data(), sk.size());
    return signature;
}

void MakeUpdatePackage(const std::string& programPath, const std::string& secretKeyHex, const std::string& packagePath,
    const std::string& entryName)
{
    std::string program;
    std::string reason;
    if (!ReadFileBytes(programPath, program, &reason))
        throw LedgerliftError("Cannot read " + programPath + ": " + reason);
    // The ZIP size field and zlib's input counter are 32 bits wide, which sets the upper limit.
    if (program.empty() || program.size() > 0xFFFFFFFFu)
        throw LedgerliftError("The program " + programPath + " is empty or too large for a package");
    // The signature covers the uncompressed program, so it can be checked only after inflating. A
    // malformed key raises here, before packagePath is touched.
    const std::string signature = SignBytes(program, secretKeyHex);
    const std::vector<ZipItem> items{
        makeItem(entryName, program, true, 0100755),
        makeItem(entryName + ".sig", signature, false, 0100644),
    };
    WriteFileAtomically(packagePath, zipArchive(items), "Cannot write the package " + packagePath);
}

} // namespace ledgerlift
