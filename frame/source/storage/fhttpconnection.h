// FHttpConnection: the blocking TCP byte stream, optionally carried by a verified TLS session,
// over which the HTTP and HTTPS URL handlers talk to a server or proxy.
#pragma once

#include "base/fstring.h"
#include "collect/fstream.h"

#include <cstdint>
#include <memory>

namespace vorn {

// One connection to one host. Every connect, read and write waits at most the time-out for the
// peer; abort, callable from any other thread, ends a wait at once and stops the connection for
// good. Apart from abort, one thread at a time uses it. Copies (clone) share the connection.
class FHttpConnection : public FStream
{
public:
    VORN_DECLARE_TYPE(FHttpConnection, FStream)

    static constexpr int32_t kDefaultTimeout = 30000; // milliseconds

    FHttpConnection();

    // The time limit in milliseconds for each later wait on the peer; values below 1 count as 1.
    void setTimeout(int32_t milliseconds);
    int32_t getTimeout() const;

    // Resolves the host (a dotted address or a name) and connects over TCP; any earlier
    // connection is closed first. False when the name does not resolve, no address accepts the
    // connection in time, or the connection was aborted.
    bool connect(const char* host, uint16_t port);
    // Performs a TLS handshake on the connection and from then on carries every byte through the
    // session. The server's certificate must chain to a trusted authority and name the host;
    // trusted are the certificates of the PEM file when one is given, else the system's store.
    // False (the connection closed) when the handshake or the verification fails.
    bool startTls(const char* host, const ConstString& trustFile);
    // True while a connection (and session, after startTls) is up.
    bool isConnected() const;

    // Reads bytes up to a line feed, a zero byte or the end of the stream into the 8-bit text,
    // without the line end (CR LF or LF). Answers the line's length, or -1 when the stream was
    // stopped, timed out, failed or ended before any byte of the line.
    int64_t readLine(String& line);
    // From now on reads deliver the body of a chunked transfer without its framing; a malformed
    // chunk ends the stream as failed.
    void setChunked();
    // Ends the TLS session and the connection; true.
    bool close();
    // Stops the connection from any thread: a blocking connect, read or write returns failing,
    // and every later one fails at once.
    void abort();

    // FStreamer: reads fill the buffer unless the stream ends, fails or times out first and answer
    // the bytes read; writes answer the bytes written; seeking moves nothing, tell answers the
    // bytes read so far.
    int64_t readRaw(void* buffer, int64_t size) override;
    int64_t writeRaw(const void* buffer, int64_t size) override;
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override;

    void rewind() override;
    bool isOk() const override;
    CmObject* clone() const override;

    struct Link;

protected:
    ~FHttpConnection() override;

private:
    explicit FHttpConnection(const std::shared_ptr<Link>& link);

    std::shared_ptr<Link> link_;
};

} // namespace vorn
