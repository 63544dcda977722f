// Secrets protected with AES-256-GCM through GnuTLS, under a per-user key file.
#include "storage/secretstore.h"

#include "base/textconvert.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/temporaryfile.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace vorn {

namespace SecretStore {

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr const char* kKeyFileName = "Secret Key";

std::mutex gKeyLock;

std::string keyFilePath()
{
    if (!hasApplicationFolders() && !initApplicationFolders())
        return {};
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(getUserSettingsFolder(), native) || !native[0])
        return {};
    std::string path(native);
    if (path.back() != '/')
        path += '/';
    return path + kKeyFileName;
}

bool makeFolders(const std::string& file)
{
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1))
        if (::mkdir(file.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    return true;
}

bool readKey(const std::string& path, uint8_t* key)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info{};
    // A key others may read protects nothing: such a file is not used.
    const bool privateFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0
                             && info.st_size == off_t(kKeySize);
    const bool complete = privateFile && ::read(fd, key, kKeySize) == ssize_t(kKeySize);
    ::close(fd);
    return complete;
}

// Whether the open file is a private plain file that cannot be a key: of another size, as a
// write cut short leaves it. No secret can have been protected with it.
bool isCutKey(int fd)
{
    struct stat info{};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0
           && info.st_size != off_t(kKeySize);
}

// Puts the complete temporary key in place of a cut key file at the path, while holding the cut
// file locked and only when the path still names it: a process that replaced it first wins.
bool replaceCutKey(const std::string& path, const std::string& temporary)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat held{};
    struct stat named{};
    // Another process may hold the lock a while; a signal meanwhile does not end the wait.
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    const bool replaced = locked == 0 && isCutKey(fd) && ::fstat(fd, &held) == 0
                          && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
                          && held.st_ino == named.st_ino && ::rename(temporary.c_str(), path.c_str()) == 0;
    // The key's name lasts a power loss once its folder is synced. The cut key has lost the name
    // by then, leaving nothing to fall back to: a failed sync leaves the key in place.
    if (replaced)
        syncFolderOf(path.c_str());
    ::close(fd);
    return replaced;
}

// Writes the new key completely into a temporary file first and only then gives it the key's
// name, so the name never stands for a cut key; another process that got there first wins. A
// cut key file left by an earlier write is replaced.
bool createKey(const std::string& path, uint8_t* key)
{
    if (!makeFolders(path) || gnutls_rnd(GNUTLS_RND_KEY, key, kKeySize) != 0)
        return false;
    removeStaleTemporaries(path);
    std::string temporary;
    const int fd = createTemporaryBeside(path, temporary, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, key, kKeySize) == ssize_t(kKeySize) && ::fsync(fd) == 0;
    bool placed = written && moveWithoutReplacing(temporary.c_str(), path.c_str());
    const bool taken = written && !placed && errno == EEXIST;
    placed = placed || (taken && replaceCutKey(path, temporary));
    if (!placed)
        ::unlink(temporary.c_str());
    ::close(fd);
    return placed || (taken && readKey(path, key));
}

bool loadKey(uint8_t* key, bool create)
{
    std::lock_guard<std::mutex> guard(gKeyLock);
    const std::string path = keyFilePath();
    if (path.empty())
        return false;
    return readKey(path, key) || (create && createKey(path, key));
}

bool runCipher(const uint8_t* key, const uint8_t* nonce, bool encrypt, const uint8_t* in, size_t inSize,
               std::vector<uint8_t>& out)
{
    gnutls_datum_t keyDatum{const_cast<uint8_t*>(key), unsigned(kKeySize)};
    gnutls_aead_cipher_hd_t cipher = nullptr;
    if (gnutls_aead_cipher_init(&cipher, GNUTLS_CIPHER_AES_256_GCM, &keyDatum) != 0)
        return false;
    out.assign(inSize + kTagSize, 0);
    size_t outSize = out.size();
    const int result = encrypt
                           ? gnutls_aead_cipher_encrypt(cipher, nonce, kNonceSize, nullptr, 0, kTagSize, in, inSize,
                                                        out.data(), &outSize)
                           : gnutls_aead_cipher_decrypt(cipher, nonce, kNonceSize, nullptr, 0, kTagSize, in, inSize,
                                                        out.data(), &outSize);
    gnutls_aead_cipher_deinit(cipher);
    if (result != 0)
        return false;
    out.resize(outSize);
    return true;
}

} // namespace

bool isProtected(const std::string& text) { return text.compare(0, std::strlen(kMarker), kMarker) == 0; }

bool protect(const std::string& secret, std::string& protectedText)
{
    protectedText.clear();
    uint8_t key[kKeySize];
    uint8_t nonce[kNonceSize];
    std::vector<uint8_t> sealed;
    const bool done = loadKey(key, true) && gnutls_rnd(GNUTLS_RND_NONCE, nonce, kNonceSize) == 0
                      && runCipher(key, nonce, true, reinterpret_cast<const uint8_t*>(secret.data()), secret.size(),
                                   sealed);
    gnutls_memset(key, 0, kKeySize);
    if (!done)
        return false;
    static const char digits[] = "0123456789abcdef";
    protectedText = kMarker;
    auto appendHex = [&](const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            protectedText += digits[bytes[i] >> 4];
            protectedText += digits[bytes[i] & 15];
        }
    };
    appendHex(nonce, kNonceSize);
    appendHex(sealed.data(), sealed.size());
    return true;
}

bool reveal(const std::string& protectedText, std::string& secret)
{
    secret.clear();
    if (!isProtected(protectedText))
        return false;
    const size_t start = std::strlen(kMarker);
    const size_t digits = protectedText.size() - start;
    if (digits % 2 != 0 || digits / 2 < kNonceSize + kTagSize)
        return false;
    std::vector<uint8_t> bytes(digits / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigitValue(protectedText[start + 2 * i]);
        const int low = hexDigitValue(protectedText[start + 2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = uint8_t(high * 16 + low);
    }
    uint8_t key[kKeySize];
    std::vector<uint8_t> opened;
    const bool done = loadKey(key, false)
                      && runCipher(key, bytes.data(), false, bytes.data() + kNonceSize, bytes.size() - kNonceSize,
                                   opened);
    gnutls_memset(key, 0, kKeySize);
    if (!done)
        return false;
    secret.assign(reinterpret_cast<const char*>(opened.data()), opened.size());
    gnutls_memset(opened.data(), 0, opened.size());
    return true;
}

} // namespace SecretStore

} // namespace vorn
