// NStream: the byte stream over a connected TCP socket through which the network layer moves
// typed values, archives and texts.
#pragma once

#include "base/fstring.h"
#include "collect/fstream.h"
#include "storage/nsocket.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vorn {

// Typed values travel big-endian (the byte order is "swap"). One thread at a time uses a
// stream, except that abort may come from any other thread and ends a read or line read waiting
// there, or a connect. Every operation fails at once (false, 0 or -1) until the
// start procedure "NStream" has made the sockets ready.
class NStream : public FStream
{
public:
    VORN_DECLARE_CMCLASS(NStream, FStream)

    // The nameless record under {C43DB558-6A6A-11D6-8E30-0003930B0DAE} that creates an
    // unconnected stream with address lookups on.
    static MetaClass identityClass;
    static const FUID& classId();

    // The start procedure "NStream": makes the sockets ready; true. The stop procedure of the
    // same name ends that. Start-up and shut-down thread, before and after every stream.
    static bool startSockets();
    static bool stopSockets();
    static bool socketsReady();
    // The network layer's name-lookup switch, on at start: off, the local address is not looked up.
    static void setNameLookup(bool on);

    // Unconnected: no socket, empty addresses, ports 0. lookUpAddresses: a successful connect
    // fills the local and peer address and port.
    explicit NStream(bool lookUpAddresses = true);
    // Over an accepted connection: takes over the caller's reference to the socket (null: none),
    // looks up the peer's address and port at once and stays not connected. Typed values travel
    // big-endian whether or not the sockets are ready.
    explicit NStream(NSocket* accepted);
    // Copies the connection fields and shares the socket and the tap, each with a reference of
    // its own: both streams then talk over the one connection.
    NStream(const NStream& other);
    CmObject* clone() const override { return new NStream(*this); }

    // Connects a new IPv4 stream socket with the protocol number (6, TCP) to the host, a dotted
    // address or a name, and port; blocks until connected, failed or aborted. The previous
    // socket is released once the new one is made; a failed one is kept until the next connect.
    // False on failure and once the stream is aborted.
    virtual bool connect(const char* host, uint16_t port, int32_t protocol);
    // Shuts the socket down both ways; true when sockets are ready.
    virtual bool disconnect();
    // Reads bytes up to a line feed, a NUL or the end of the connection into the text, without
    // the line end (LF, CR LF or the NUL). The bytes consumed, line end included; -1 when the
    // stream is aborted or the connection ended before any byte.
    virtual int64_t readLine(String& text);
    // Marks the stream aborted for good and shuts its socket down; callable from any thread.
    virtual void abort();

    // Waits until count bytes arrived or the connection ends or fails; answers the bytes read.
    int64_t read(void* buffer, int64_t count);
    // Sends until everything went or a send fails; answers the bytes sent.
    int64_t write(const void* data, int32_t count);

    // Fill localAddress/localPort and peerAddress/peerPort (peerAddress is " " when no peer is
    // found); connect calls them.
    void lookUpLocalAddress();
    void lookUpPeerAddress();

    // The tap receives a copy of every byte read or written; the stream retains it.
    void setTap(FStream* tap);
    void clearTap();

    bool isConnected() const { return connected_; }
    bool isAborted() const { return aborted_; }
    const FString& getPeerAddress() const { return peerAddress_; }
    uint16_t getPeerPort() const { return peerPort_; }
    const FString& getLocalAddress() const { return localAddress_; }
    uint16_t getLocalPort() const { return localPort_; }
    int64_t getBytesRead() const { return bytesRead_; }
    // The socket, for socket options and waits; null before the first connect. Not retained.
    NSocket* getSocket() const { return socket_.get(); }

    // FStreamer: reads and writes as read and write; seeking moves nothing and answers 0, tell
    // answers the bytes read since construction or the last rewind.
    int64_t readRaw(void* buffer, int64_t size) override { return read(buffer, size); }
    int64_t writeRaw(const void* buffer, int64_t size) override;
    int64_t seek(int64_t, int32_t) override { return 0; }
    int64_t tell() override { return bytesRead_; }
    // Counts the bytes read from 0 again.
    void rewind() override { bytesRead_ = 0; }
    void flush() override {}

protected:
    ~NStream() override;

    // The connect of the stream kinds: a new IPv4 socket of the type (SOCK_STREAM, SOCK_DGRAM)
    // connected to host and port, the addresses looked up when lookUp is set.
    bool connectSocket(const char* host, uint16_t port, int type, int32_t protocol, bool lookUp);
    // Makes a new socket of the type and puts it in place of the current one, which it releases;
    // false when that fails (the failed socket stays in place). An aborted stream's new socket
    // is shut down at once.
    bool makeSocket(int type, int32_t protocol);

    // Shared by copies of a stream; closes its descriptor when the last one lets go. Replaced
    // only by makeSocket, under socketLock_, which abort takes to reach it from another thread.
    IPtr<NSocket> socket_;
    std::mutex socketLock_;
    FString peerAddress_{""};
    uint16_t peerPort_ = 0;

private:
    std::atomic<bool> aborted_{false};
    bool connected_ = false;
    FString localAddress_{""};
    uint16_t localPort_ = 0;
    int64_t bytesRead_ = 0;
    IPtr<FStream> tap_;
    bool lookUpAddresses_;
};

} // namespace vorn
