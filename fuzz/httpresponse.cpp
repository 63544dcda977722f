// Fuzz harness of the HTTP response reader: the input is the answer of a loopback server that
// stands as the proxy, so that every connection (redirects and challenges included) reaches it;
// the head is read, redirects and Basic challenges are followed, and the body is read.
#include "collect/fmessenger.h"
#include "fuzzinput.h"
#include "storage/fdefaultpool.h"
#include "storage/fhttpurlhandler.h"
#include "storage/furl.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

using namespace vorn;

namespace {

// Answers every connection with the current answer after reading the request head; lives until
// the process ends.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    uint16_t port() const { return port_; }

    void setAnswer(std::string answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(answer);
    }

private:
    void serve()
    {
        for (;;) {
            const int peer = accept(listener_, nullptr, nullptr);
            if (peer < 0)
                continue;
            readHead(peer);
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answer = answer_;
            }
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t n = send(peer, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            shutdown(peer, SHUT_WR);
            close(peer);
        }
    }

    static void readHead(int peer)
    {
        std::string request;
        char block[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd wait{peer, POLLIN, 0};
            if (poll(&wait, 1, 1000) <= 0)
                return;
            const ssize_t n = recv(peer, block, sizeof block, 0);
            if (n <= 0)
                return;
            request.append(block, size_t(n));
        }
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::string answer_;
};

bool confirmLogin(const ConstString&, String& user, String& password)
{
    user.assign16(u"user");
    password.assign16(u"secret");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LoopbackServer server;
    if (server.port() == 0)
        return 0;
    server.setAnswer(std::string(reinterpret_cast<const char*>(data), size));
    FDefaultPool& defaults = FDefaultPool::instance();
    defaults.setInt("HttpHandlerDefaults", "Use Proxy", 1);
    defaults.setString8("HttpHandlerDefaults", "Proxy Host", "127.0.0.1");
    defaults.setInt("HttpHandlerDefaults", "Proxy Port", server.port());
    FUrlHttpHandler::setLoginDialog(&confirmLogin);

    auto url = IPtr<FUrl>::adopt(new FUrl("http", "fuzz.invalid", 80, u"resource", nullptr, nullptr));
    auto handler = IPtr<FUrlHttpHandler>::adopt(new FUrlHttpHandler(url));
    handler->setTimeout(2000);
    // The exchange blocks its thread; login questions come to this one, as to the GUI thread.
    std::atomic<bool> done{false};
    bool opened = false;
    std::thread exchange([&] {
        opened = handler->open();
        done.store(true);
    });
    while (!done.load()) {
        FMessenger::instance()->deliverPostedMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    exchange.join();
    if (opened) {
        if (FStream* body = handler->getStream()) {
            char block[4096];
            for (int32_t i = 0; i < 64 && body->readRaw(block, sizeof block) > 0; ++i) {
            }
        }
        handler->close();
    }
    return 0;
}
