// FUrlHttpHandler and FUrlHttpsHandler: the URL handlers of "http" and "https", which fetch a
// resource with one HTTP/1.0 GET and hand the connection, positioned at the body, to the caller.
#pragma once

#include "base/flock.h"
#include "base/fstring.h"
#include "storage/furlhandler.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vorn {

class FHttpConnection;
class FMessage;

// Asks the user for a user name and password under the title; true when the user confirmed,
// with the entered texts in user and password. Runs on the user-interface thread.
using HttpLoginDialogFunction = bool (*)(const ConstString& title, String& user, String& password);

// Follows redirects and answers Basic challenges of a proxy (with the proxy credentials of the
// user defaults) and of the server (with credentials from the login dialog, run on the
// user-interface thread through the messenger). Open blocks its thread for the whole exchange;
// never call it on the thread that delivers posted messages for a URL that may ask for a login.
// One thread at a time uses a handler; abort may come from any other thread.
class FUrlHttpHandler : public FUrlHandler
{
public:
    VORN_DECLARE_TYPE(FUrlHttpHandler, FUrlHandler)

    // Restarts of one open (redirects and challenges) after which it gives up and fails.
    static constexpr int32_t kMaxRestarts = 10;
    // Bytes of a response head (a proxy's answer to a tunnel request too) after which it counts
    // as broken and the open fails: a server that never ends its head would otherwise grow the
    // response text without bound.
    static constexpr int64_t kMaxHeadBytes = 1 << 20;

    // The create function of the "http" registry entry; null only when memory is short.
    static FUrlHandler* create(FUrl& url);
    // Installs the login dialog (the user-interface layer does at start-up); without one, every
    // server challenge counts as cancelled. Any thread, before opens that may need it.
    static void setLoginDialog(HttpLoginDialogFunction dialog);

    explicit FUrlHttpHandler(FUrl* url);

    // Runs the login dialog for the message "authenticate WWW" and answers 1; 0 for any other.
    int64_t notify(FMessage* message) override;
    // Shares the stream; copies the exchange state and credentials, with an event of its own.
    CmObject* clone() const override;

    // True when the body can be read from the stream; false for every failed exchange, after
    // which no stream is held.
    bool open() override;
    // False when no stream is held; otherwise closes and releases it.
    bool close() override;
    // Stops a connect, read, write or login wait that blocks in another thread.
    void abort() override;
    // The value of the last "Content-Length:" header read, 0 before one.
    int64_t getSize() const override { return contentLength_; }

    // The non-empty lines of the last response head, each followed by a line feed.
    const FString& getResponseText() const { return responseText_; }
    // The longest wait for the peer in milliseconds for every later connect, read and write.
    void setTimeout(int32_t milliseconds) { timeout_ = milliseconds; }

protected:
    ~FUrlHttpHandler() override;

    // The scheme this handler speaks; a redirect to any other scheme ends the exchange.
    virtual const char* scheme() const { return "http"; }
    // Prepares the freshly connected stream for the exchange with the host; the plain handler
    // has nothing to do.
    virtual bool secure(FHttpConnection& connection, const char* host);
    // True when a proxy is to carry the exchange as an opaque tunnel (CONNECT) instead of
    // receiving the request itself.
    virtual bool tunnels() const { return false; }

    void copyStateTo(FUrlHttpHandler& copy) const;

private:
    enum class Step { kDone, kRestart };

    bool exchange(Step& step);
    bool buildRequest(String& request, bool absoluteTarget, const String& proxyUser,
                      const String& proxyPassword) const;
    bool openTunnel(FHttpConnection& connection, const String& proxyUser, const String& proxyPassword, Step& step);
    void holdStream(FHttpConnection* connection);
    // Releases the stream, closing it; false when none was held.
    bool dropStream();
    // Points the URL at a redirect's location: an absolute URL, or a path on the same server.
    void followLocation(const ConstString& location);
    bool waitForLogin();

    int64_t contentLength_ = 0;
    FString responseText_{u""};
    int32_t proxyAuthentication_ = 0;
    int32_t serverAuthentication_ = 0;
    FString user_{u""};
    FString password_{u""};
    bool dialogResult_ = false;
    FAutoEvent event_;
    int32_t timeout_;
    std::atomic<bool> aborted_{false};
    mutable std::mutex streamLock_; // guards stream_ against abort from another thread
};

// The "https" handler: the same exchange through a TLS session whose server certificate must
// chain to a trusted authority and name the URL's host; a failed verification fails the open.
class FUrlHttpsHandler : public FUrlHttpHandler
{
public:
    VORN_DECLARE_TYPE(FUrlHttpsHandler, FUrlHttpHandler)

    // The create function of the "https" registry entry; null only when memory is short.
    static FUrlHandler* create(FUrl& url);

    explicit FUrlHttpsHandler(FUrl* url) : FUrlHttpHandler(url) {}

    CmObject* clone() const override;

    // Trusts only the certificates of the PEM file from now on; empty for the system's store.
    void setTrustFile(const ConstString& path) { trustFile_ = path; }

protected:
    ~FUrlHttpsHandler() override = default;

    const char* scheme() const override { return "https"; }
    bool secure(FHttpConnection& connection, const char* host) override;
    bool tunnels() const override { return true; }

private:
    FString trustFile_{u""};
};

} // namespace vorn
