// A test helper: a small HTTP server on 127.0.0.1 at an ephemeral port, served by one thread
// with bounded waits, optionally speaking TLS with a self-signed certificate made in memory.
#pragma once

#include <gtest/gtest.h>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

// A self-signed certificate naming one DNS host, with its private key, both as PEM text.
struct TestCertificate
{
    std::string certificate;
    std::string key;

    // Builds the certificate with GnuTLS and exports both parts as PEM. A failed step is recorded
    // by EXPECT_EQ and the work goes on; a text whose export fails stays empty.
    static TestCertificate make(const char* dnsName)
    {
        TestCertificate made;
        gnutls_x509_privkey_t key = nullptr;
        gnutls_x509_crt_t crt = nullptr;
        gnutls_datum_t out{};
        EXPECT_EQ(gnutls_x509_privkey_init(&key), 0);
        EXPECT_EQ(gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0), 0);
        EXPECT_EQ(gnutls_x509_crt_init(&crt), 0);
        const unsigned char serial[] = {0x01, 0x23};
        const time_t now = std::time(nullptr);
        const size_t nameLength = std::strlen(dnsName);
        EXPECT_EQ(gnutls_x509_crt_set_version(crt, 3), 0);
        EXPECT_EQ(gnutls_x509_crt_set_serial(crt, serial, sizeof serial), 0);
        // Valid from an hour before now to a day after, so that a peer whose clock runs slightly
        // behind still accepts it.
        EXPECT_EQ(gnutls_x509_crt_set_activation_time(crt, now - 3600), 0);
        EXPECT_EQ(gnutls_x509_crt_set_expiration_time(crt, now + 86400), 0);
        EXPECT_EQ(gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, dnsName, unsigned(nameLength)), 0);
        // Host name checks look at the alternative name first, so the host stands here as well as
        // in the common name.
        EXPECT_EQ(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, dnsName, unsigned(nameLength), GNUTLS_FSAN_SET), 0);
        // Marked as a CA without a path length limit, and allowed to sign certificates, because it
        // is its own issuer and a client may load it as a trust anchor.
        EXPECT_EQ(gnutls_x509_crt_set_basic_constraints(crt, 1, -1), 0);
        EXPECT_EQ(gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE | GNUTLS_KEY_KEY_CERT_SIGN), 0);
        EXPECT_EQ(gnutls_x509_crt_set_key(crt, key), 0);
        // Subject and issuer are the same object, which makes it self-signed. The signature covers
        // the fields set above, so it has to come last.
        EXPECT_EQ(gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA256, 0), 0);
        // The export allocates out.data, which is freed before out is used again for the key.
        if (gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &out) == 0) {
            made.certificate.assign(reinterpret_cast<const char*>(out.data), out.size);
            gnutls_free(out.data);
        }
        if (gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &out) == 0) {
            made.key.assign(reinterpret_cast<const char*>(out.data), out.size);
            gnutls_free(out.data);
        }
        gnutls_x509_crt_deinit(crt);
        gnutls_x509_privkey_deinit(key);
        return made;
    }
};

// The server's thread handles connections one after another, so a stalled one holds up those
// behind it. The test's thread shares the stop flag, the connection count and the recorded
// requests with it.
class HttpTestServer
{
public:
    // Gets the request head and its index (0 for the first connection) and answers the bytes to
    // send before closing, or nothing to stall: keep the connection silent until stopped.
    using Responder = std::function<std::optional<std::string>(const std::string& request, int index)>;

    // With tunnel set, each connection first gets a plain CONNECT head (recorded among the
    // requests), answered by the tunnel answer; TLS and the responder follow when it is a 200.
    // Without a clean close, TLS answers end without the closing alert, as a cut connection.
    explicit HttpTestServer(Responder responder, const TestCertificate* tls = nullptr, const char* tunnelAnswer = nullptr,
                            bool cleanClose = true)
        : responder_(std::move(responder)), tunnelAnswer_(tunnelAnswer ? tunnelAnswer : ""), cleanClose_(cleanClose)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname reads it back below.
        address.sin_port = 0;
        const int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Listening starts before the constructor returns, so a client may connect at once and
        // wait in the queue until the thread accepts it.
        EXPECT_EQ(::listen(listener_, 8), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The PEM texts are parsed into the credentials here, so the certificate object need not
        // outlive the constructor.
        if (tls) {
            gnutls_certificate_allocate_credentials(&credentials_);
            const gnutls_datum_t cert{reinterpret_cast<unsigned char*>(const_cast<char*>(tls->certificate.data())),
                                      unsigned(tls->certificate.size())};
            const gnutls_datum_t key{reinterpret_cast<unsigned char*>(const_cast<char*>(tls->key.data())),
                                     unsigned(tls->key.size())};
            EXPECT_EQ(gnutls_certificate_set_x509_key_mem(credentials_, &cert, &key, GNUTLS_X509_FMT_PEM), 0);
        }
        // Started last, because the thread uses the listener and the credentials without a lock.
        thread_ = std::thread([this] { serve(); });
    }

    ~HttpTestServer()
    {
        // The thread has to end before the listener and the credentials it uses are released. A
        // read or send under way can hold the join up until its timeout.
        stop_.store(true);
        thread_.join();
        ::close(listener_);
        if (credentials_)
            gnutls_certificate_free_credentials(credentials_);
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    uint16_t port() const { return port_; }

    // Answers a copy taken under the lock, as the thread may be appending. A tunnelled connection
    // adds its CONNECT head and then, after a 200, the inner request.
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // Counted on accept, before a head is read, so it can run ahead of the recorded requests.
    int connections() const { return connections_.load(); }

private:
    // Bounds a single socket read or send, not the whole connection.
    static constexpr int kIoTimeoutMs = 5000;
    static constexpr int kMaxStallMs = 20000;

    void serve()
    {
        while (!stop_.load()) {
            // The short wait lets the loop notice the stop flag within about 20 ms when no client
            // comes.
            pollfd listening{listener_, POLLIN, 0};
            if (::poll(&listening, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // fetch_add answers the value before the addition, so the first connection gets 0.
            const int index = connections_.fetch_add(1);
            // The division keeps whole seconds only: 5000 gives 5 s.
            timeval timeout{kIoTimeoutMs / 1000, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            handle(fd, index);
            ::close(fd);
        }
    }

    // Reads until the blank line, 65536 bytes, a close, an error or a timeout. What arrived is
    // recorded and answered even when it is incomplete or empty.
    std::string readHead(int fd, gnutls_session_t session)
    {
        std::string request;
        char chunk[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            // Plain heads are read byte by byte so that nothing after them is taken from the socket.
            const size_t wanted = session ? sizeof chunk : 1;
            const ssize_t n = session ? gnutls_record_recv(session, chunk, wanted) : ::recv(fd, chunk, wanted, 0);
            if (n <= 0)
                break;
            request.append(chunk, size_t(n));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        return request;
    }

    // Runs the stages in order: optional tunnel, optional handshake, request head, answer or
    // stall. The caller closes the socket, so early returns free only the session.
    void handle(int fd, int index)
    {
        gnutls_session_t session = nullptr;
        if (!tunnelAnswer_.empty()) {
            readHead(fd, nullptr);
            ::send(fd, tunnelAnswer_.data(), tunnelAnswer_.size(), MSG_NOSIGNAL);
            // A search limited to position 0 is a prefix test: "HTTP/1.0 200 OK" goes on to the
            // next stage, "HTTP/1.0 407" ends the connection.
            if (tunnelAnswer_.rfind("HTTP/1.0 200", 0) != 0)
                return;
        }
        if (credentials_) {
            gnutls_init(&session, GNUTLS_SERVER);
            gnutls_set_default_priority(session);
            gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials_);
            gnutls_transport_set_int(session, fd);
            int result = 0;
            // Retries after non-fatal results such as a warning alert. GNUTLS_E_AGAIN ends the
            // loop, because on this blocking socket it means that the timeout has passed.
            do {
                result = gnutls_handshake(session);
            } while (result < 0 && !gnutls_error_is_fatal(result) && result != GNUTLS_E_AGAIN);
            if (result < 0) {
                gnutls_deinit(session);
                return;
            }
        }
        const std::string request = readHead(fd, session);
        // The responder runs on the server's thread, so anything it shares with the test needs its
        // own synchronisation.
        const std::optional<std::string> answer = responder_(request, index);
        if (answer) {
            // One call may take only part of the answer. A TLS record holds at most 16384 bytes,
            // so 40000 bytes need at least three: 16384, 16384 and 7232.
            size_t sent = 0;
            while (sent < answer->size()) {
                const ssize_t n = session ? gnutls_record_send(session, answer->data() + sent, answer->size() - sent)
                                          : ::send(fd, answer->data() + sent, answer->size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            if (session && cleanClose_)
                gnutls_bye(session, GNUTLS_SHUT_WR);
        } else {
            // The stall ends at the destructor's stop or after 20 s, whichever comes first.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxStallMs);
            while (!stop_.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::shutdown(fd, SHUT_WR);
        if (session)
            gnutls_deinit(session);
    }

    Responder responder_;
    std::string tunnelAnswer_;
    bool cleanClose_;
    int listener_ = -1;
    uint16_t port_ = 0;
    // Stays null without TLS, which is also how handle knows to talk plainly.
    gnutls_certificate_credentials_t credentials_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace vorn
