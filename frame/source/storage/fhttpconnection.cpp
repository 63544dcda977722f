// The HTTP connection stream: non-blocking POSIX sockets waited on with poll, so that every wait
// has a time-out and can be woken by abort, and GnuTLS for the verified TLS sessions.
#include "storage/fhttpconnection.h"

#include "base/pollfor.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {

namespace {

// Carries an HTTP exchange over one socket, in plain text or through TLS. The connection object
// forwards to a shared Link that holds the socket, session, read buffer and chunk state. The calls
// run in order: connect, startTls if wanted, then writes and reads, where head lines are read
// through the buffer and the body first drains what the head left there. Transfers try the socket
// first and wait only when it would block. An error or time-out sets a flag that stops further
// transfers until the next connect, while abort stops them for good.
constexpr int64_t kMaxLineLength = 65536; // a longer head line is treated as a broken response
constexpr size_t kBufferSize = 4096;

} // namespace

// Held by shared_ptr, so clones use the same socket, buffer and counters, and the last owner
// closes them. It can't be copied, because the descriptors have one owner and the TLS session
// keeps a pointer to it.
struct FHttpConnection::Link
{
    // Non-blocking, so the write in abort can't stall. If creation fails, waitFor refuses to wait,
    // since such a wait could not be woken.
    Link() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link()
    {
        shutDown();
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // Waits until the socket is ready for the events; false on time-out, abort or error.
    bool waitFor(short events)
    {
        if (aborted.load() || fd < 0 || wakeFd < 0)
            return false;
        // The second descriptor ends the poll as soon as abort writes to it.
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int ready = pollFor(fds, 2, timeout.load());
        if (ready <= 0 || aborted.load() || (fds[1].revents & POLLIN))
            return false;
        // A hang-up or socket error counts as ready, so that the caller's next socket call reports
        // the real result.
        return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }

    // Any earlier connection is closed first. Addresses are tried in the resolver's order, IPv4 or
    // IPv6, until one connects; the time-out applies to each attempt, not to their sum.
    bool connectTo(const char* host, uint16_t port)
    {
        shutDown();
        if (!host || !*host || aborted.load())
            return false;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(unsigned(port));
        if (::getaddrinfo(host, service.c_str(), &hints, &found) != 0 || !found)
            return false;
        for (addrinfo* entry = found; entry && fd < 0 && !aborted.load(); entry = entry->ai_next) {
            fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry->ai_protocol);
            if (fd < 0)
                continue;
            bool connected = ::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0;
            // A non-blocking connect reports its outcome later: the socket turns writable on
            // success and on failure alike, so SO_ERROR has to tell which it was.
            if (!connected && errno == EINPROGRESS && waitFor(POLLOUT)) {
                int error = 0;
                socklen_t length = sizeof error;
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
            if (!connected) {
                ::close(fd);
                fd = -1;
            }
        }
        ::freeaddrinfo(found);
        // Also clears the failure left by a former connection.
        failed = fd < 0;
        return fd >= 0;
    }

    // GnuTLS sends its records through here. MSG_NOSIGNAL turns a write to a closed peer into an
    // error instead of a SIGPIPE that would end the process; errno tells GnuTLS whether to try
    // again.
    static ssize_t push(gnutls_transport_ptr_t context, const void* data, size_t size)
    {
        return ::send(static_cast<Link*>(context)->fd, data, size, MSG_NOSIGNAL);
    }

    static ssize_t pull(gnutls_transport_ptr_t context, void* data, size_t size)
    {
        return ::recv(static_cast<Link*>(context)->fd, data, size, 0);
    }

    // Needs a connected socket without a session. Each set-up step runs only if those before it
    // succeeded.
    bool startTls(const char* host, const char* trustFile)
    {
        if (fd < 0 || session || !host || !*host)
            return false;
        bool ok = gnutls_certificate_allocate_credentials(&credentials) == GNUTLS_E_SUCCESS;
        if (ok) {
            const int trusted = trustFile && *trustFile
                                    ? gnutls_certificate_set_x509_trust_file(credentials, trustFile, GNUTLS_X509_FMT_PEM)
                                    : gnutls_certificate_set_x509_system_trust(credentials);
            // Both calls answer the number of certificates loaded, or a negative error. Zero is
            // refused too, as no chain could be verified against an empty store.
            ok = trusted > 0;
        }
        ok = ok && gnutls_init(&session, GNUTLS_CLIENT | GNUTLS_NONBLOCK) == GNUTLS_E_SUCCESS;
        ok = ok && gnutls_set_default_priority(session) == GNUTLS_E_SUCCESS;
        ok = ok && gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials) == GNUTLS_E_SUCCESS;
        // Server names carry host names only, never address literals.
        in6_addr address{};
        const bool literal = ::inet_pton(AF_INET, host, &address) == 1 || ::inet_pton(AF_INET6, host, &address) == 1;
        ok = ok && (literal || gnutls_server_name_set(session, GNUTLS_NAME_DNS, host, std::strlen(host)) == GNUTLS_E_SUCCESS);
        if (ok) {
            // The handshake fails unless the chain is trusted and the certificate names the host.
            gnutls_session_set_verify_cert(session, host, 0);
            // The callbacks get this pointer back as their context and read fd from it.
            gnutls_transport_set_ptr(session, this);
            gnutls_transport_set_push_function(session, &Link::push);
            gnutls_transport_set_pull_function(session, &Link::pull);
            int result = 0;
            do {
                result = gnutls_handshake(session);
                // The direction says which way the handshake is blocked: 1 for writing, 0 for
                // reading. Waiting for the wrong event could last until the time-out.
                if (result == GNUTLS_E_AGAIN && !waitFor(gnutls_record_get_direction(session) ? POLLOUT : POLLIN))
                    break;
            } while (result == GNUTLS_E_AGAIN || result == GNUTLS_E_INTERRUPTED ||
                     (result < 0 && !gnutls_error_is_fatal(result)));
            ok = result == GNUTLS_E_SUCCESS;
        }
        // Failure closes the socket as well, so the caller can't carry on in plain text over it.
        if (!ok)
            shutDown();
        return ok;
    }

    // Moves bytes from the peer into data; 0 at the end, on time-out or failure.
    int64_t receive(void* data, size_t size)
    {
        for (;;) {
            if (aborted.load() || fd < 0 || failed)
                return 0;
            // The read comes before any wait, because GnuTLS may hold decrypted bytes that poll on
            // the socket would not show.
            const ssize_t n = session ? gnutls_record_recv(session, data, size) : ::recv(fd, data, size, 0);
            // Zero is the orderly end of the stream and leaves failed unset, which is how callers
            // tell it from an error.
            if (n >= 0)
                return n;
            // GnuTLS returns its error codes directly, while the socket call returns -1 and sets
            // errno.
            const bool again = session ? (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED)
                                       : (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
            // A TLS stream cut without a closing alert may be an attack on the length: a failure.
            if (!again || !waitFor(POLLIN)) {
                failed = true;
                return 0;
            }
        }
    }

    // Answers the bytes accepted, fewer than size after an abort, error or time-out. When the call
    // would block, written stays put, so the next round repeats the same data and length, as
    // GnuTLS requires.
    int64_t send(const uint8_t* data, int64_t size)
    {
        int64_t written = 0;
        while (written < size && !aborted.load() && fd >= 0 && !failed) {
            const size_t piece = size_t(size - written);
            const ssize_t n = session ? gnutls_record_send(session, data + written, piece)
                                      : ::send(fd, data + written, piece, MSG_NOSIGNAL);
            if (n > 0) {
                written += n;
                continue;
            }
            const bool again = session ? (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED)
                                       : (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
            if (!again || !waitFor(POLLOUT))
                failed = true;
        }
        return written;
    }

    // The next byte; false at the end or on failure.
    bool nextByte(uint8_t& byte)
    {
        if (position == filled) {
            const int64_t n = receive(buffer, kBufferSize);
            if (n <= 0)
                return false;
            position = 0;
            filled = size_t(n);
        }
        byte = buffer[position++];
        // Counted when handed out, not when buffered, so bytes still waiting in the buffer are not
        // in the total.
        ++bytesRead;
        return true;
    }

    // Reads the size line of the next chunk (and the trailer after the last); false at the end
    // of the body or when the framing is broken.
    bool nextChunk()
    {
        if (chunkDone)
            return false;
        // Each chunk's data is followed by a line end of its own, which must be consumed before
        // the next size line; the first chunk has none before it.
        if (chunkStarted && !(expectByte('\r') && expectByte('\n')))
            return fail();
        chunkStarted = true;
        uint64_t size = 0;
        int digits = 0;
        uint8_t byte = 0;
        for (;;) {
            if (!nextByte(byte))
                return fail();
            const int value = byte >= '0' && byte <= '9'   ? byte - '0'
                              : byte >= 'a' && byte <= 'f' ? byte - 'a' + 10
                              : byte >= 'A' && byte <= 'F' ? byte - 'A' + 10
                                                           : -1;
            if (value < 0)
                break;
            // Fifteen hex digits are 60 bits, so size can't overflow. Leading zeros count towards
            // the limit.
            if (++digits > 15)
                return fail();
            // For "1A3" size goes 1, 26, 419.
            size = size * 16 + uint64_t(value);
        }
        // Chunk extensions are skipped up to the line end.
        int64_t skipped = 0;
        // The byte that ended the digits is already read and may itself be the line end, so it is
        // tested before another is fetched.
        while (byte != '\n') {
            if (++skipped > kMaxLineLength || !nextByte(byte))
                return fail();
        }
        // A line without digits is broken framing and must not pass for the closing zero chunk.
        if (digits == 0)
            return fail();
        if (size == 0) {
            chunkDone = true;
            return false;
        }
        chunkLeft = size;
        return true;
    }

    bool expectByte(uint8_t wanted)
    {
        uint8_t byte = 0;
        return nextByte(byte) && byte == wanted;
    }

    // Answers false so that callers can mark the failure and return in one statement.
    bool fail()
    {
        failed = true;
        return false;
    }

    // Body bytes of a chunked transfer; 0 at its end or on failure.
    int64_t readChunked(uint8_t* out, int64_t size)
    {
        int64_t done = 0;
        // A request may span chunks: 5 bytes over chunks of 3 and 4 take the first whole, read the
        // next size line, take 2 more and leave chunkLeft at 2.
        while (done < size) {
            if (chunkLeft == 0 && !nextChunk())
                break;
            uint8_t byte = 0;
            if (!nextByte(byte)) {
                // The peer's orderly end doesn't set failed by itself, but inside a chunk it means
                // a truncated body.
                fail();
                break;
            }
            out[done++] = byte;
            --chunkLeft;
        }
        return done;
    }

    // May be called repeatedly. The order matters: the closing alert still needs the socket, and
    // the session refers to the credentials, so it goes before them.
    void shutDown()
    {
        if (session) {
            // Sends the closing alert without waiting for the peer's; skipped on a broken or
            // aborted link, where it would be pointless.
            if (fd >= 0 && !aborted.load() && !failed)
                gnutls_bye(session, GNUTLS_SHUT_WR);
            gnutls_deinit(session);
            session = nullptr;
        }
        if (credentials) {
            gnutls_certificate_free_credentials(credentials);
            credentials = nullptr;
        }
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            fd = -1;
        }
        // Unread bytes of the old connection must not show up in the next one.
        position = filled = 0;
    }

    int fd = -1;
    int wakeFd;
    // Atomic so that another thread can set it during a wait. Nothing clears it, so an aborted
    // link can't connect again.
    std::atomic<bool> aborted{false};
    std::atomic<int32_t> timeout{kDefaultTimeout};
    bool failed = false;
    gnutls_session_t session = nullptr;
    gnutls_certificate_credentials_t credentials = nullptr;
    uint8_t buffer[kBufferSize];
    size_t position = 0;
    size_t filled = 0;
    int64_t bytesRead = 0;
    bool chunked = false;
    bool chunkStarted = false;
    bool chunkDone = false;
    uint64_t chunkLeft = 0;
};

FHttpConnection::FHttpConnection() : link_(std::make_shared<Link>()) {}

FHttpConnection::FHttpConnection(const std::shared_ptr<Link>& link) : link_(link) {}

FHttpConnection::~FHttpConnection() = default;

// The copy shares the link: reading, closing or aborting through one affects the other. Null when
// memory runs out.
CmObject* FHttpConnection::clone() const { return new (std::nothrow) FHttpConnection(link_); }

// Values below 1 become 1, so a wait is never unlimited. The limit holds for each wait, not for a
// whole transfer.
void FHttpConnection::setTimeout(int32_t milliseconds) { link_->timeout.store(milliseconds < 1 ? 1 : milliseconds); }

int32_t FHttpConnection::getTimeout() const { return link_->timeout.load(); }

bool FHttpConnection::connect(const char* host, uint16_t port) { return link_->connectTo(host, port); }

// An empty trustFile selects the system's certificates. A name that can't be converted is refused
// rather than quietly replaced by them.
bool FHttpConnection::startTls(const char* host, const ConstString& trustFile)
{
    String file(trustFile);
    if (!file.isEmpty() && !file.toMultiByte(65001))
        return false;
    return link_->startTls(host, file.isEmpty() ? nullptr : file.text8());
}

// Goes by the recorded state without probing the peer, so a connection the peer has closed still
// counts until a transfer fails.
bool FHttpConnection::isConnected() const { return link_->fd >= 0 && !link_->failed && !link_->aborted.load(); }

int64_t FHttpConnection::readLine(String& line)
{
    std::string bytes;
    uint8_t byte = 0;
    bool any = false;
    while (link_->nextByte(byte)) {
        any = true;
        if (byte == '\n' || byte == 0)
            break;
        if (int64_t(bytes.size()) >= kMaxLineLength) {
            link_->failed = true;
            return -1;
        }
        bytes.push_back(char(byte));
    }
    if (!any)
        return -1;
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    line.assign8(bytes.c_str(), int32_t(bytes.size()));
    return int64_t(bytes.size());
}

// Belongs after the head has been read and before the body: from here on readRaw takes the next
// unread byte as the start of a chunk size line.
void FHttpConnection::setChunked()
{
    link_->chunked = true;
    link_->chunkStarted = false;
    link_->chunkDone = false;
    link_->chunkLeft = 0;
}

bool FHttpConnection::close()
{
    link_->shutDown();
    return true;
}

void FHttpConnection::abort()
{
    // The flag is set before the wake-up, so a woken waiter finds it. The event is never read
    // back, so wakeFd stays readable and later polls return at once.
    link_->aborted.store(true);
    if (link_->wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(link_->wakeFd, &one, sizeof one);
    }
}

int64_t FHttpConnection::readRaw(void* buffer, int64_t size)
{
    if (!buffer || size <= 0)
        return 0;
    Link& link = *link_;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (link.chunked) {
        // The framing bytes are counted by nextByte; tell counts the bytes taken from the peer.
        return link.readChunked(out, size);
    }
    int64_t done = 0;
    // Reading the head usually pulls in part of the body. With 4096 bytes buffered and a head of
    // 300, a request for 5000 copies 3796 from here and receives 1204 directly.
    if (link.position < link.filled) {
        const int64_t buffered = int64_t(link.filled - link.position);
        done = buffered < size ? buffered : size;
        std::memcpy(out, link.buffer + link.position, size_t(done));
        link.position += size_t(done);
    }
    link.bytesRead += done;
    // Fills the whole request unless the stream ends, fails or times out first.
    while (done < size) {
        const int64_t n = link.receive(out + done, size_t(size - done));
        if (n <= 0)
            break;
        done += n;
        link.bytesRead += n;
    }
    return done;
}

int64_t FHttpConnection::writeRaw(const void* buffer, int64_t size)
{
    if (!buffer || size <= 0)
        return 0;
    return link_->send(static_cast<const uint8_t*>(buffer), size);
}

// A network stream has no position to move to.
int64_t FHttpConnection::seek(int64_t, int32_t) { return 0; }

int64_t FHttpConnection::tell() { return link_->bytesRead; }

// Resets only the count; no data is read again.
void FHttpConnection::rewind() { link_->bytesRead = 0; }

// Stays true at the orderly end of the stream, so after a short read it tells the end from a
// failure.
bool FHttpConnection::isOk() const { return !link_->failed && !link_->aborted.load(); }

} // namespace vorn
