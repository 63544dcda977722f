// The HTTP/1.0 GET exchange of the "http" and "https" URL handlers: request, response head,
// redirects, Basic challenges of proxy and server, and their registration.
#include "storage/fhttpurlhandler.h"

#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslatedstring.h"
#include "storage/fbase64.h"
#include "storage/fdefaultpool.h"
#include "storage/fhttpconnection.h"
#include "storage/furl.h"
#include "storage/secretstore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace vorn {

namespace {

constexpr char kAuthenticateMessage[] = "authenticate WWW";

std::atomic<HttpLoginDialogFunction> loginDialog{nullptr};

bool registerHttpHandlers()
{
    registerUrlHandler(FString(u"http"), 80, &FUrlHttpHandler::create);
    return registerUrlHandler(FString(u"https"), 443, &FUrlHttpsHandler::create);
}

OneTimeProcedure httpHandlerProcedure(true, &registerHttpHandlers, "FUrlHttpHandler", 50);

// The settings of the section "HttpHandlerDefaults", read at the start of every exchange.
struct ProxySettings
{
    bool use = false;
    String host;
    uint16_t port = 0;
    String user;
    String password;

    void read()
    {
        FDefaults* section = FDefaultPool::instance().getSection("HttpHandlerDefaults", 0, false);
        if (!section)
            return;
        int32_t value = 0;
        use = section->getIntChecked("Use Proxy", value) && value != 0;
        // A port beyond 16 bits (a damaged file's) names none, as a missing one: cut to 16 bits
        // it would name another. Read whole, so that one beyond 32 bits is not cut either.
        int64_t storedPort = 0;
        const bool named = section->getIntChecked("Proxy Port", storedPort) && storedPort >= 0 && storedPort <= 0xFFFF;
        port = named ? uint16_t(storedPort) : uint16_t(0);
        const char16_t* text = section->getString("Proxy Host");
        host.assign16(text ? text : u"");
        text = section->getString("Proxy User");
        user.assign16(text ? text : u"");
        text = section->getString("Proxy Passwd");
        password.assign16(text ? text : u"");
        // The password is kept protected; an older plain value is still read as it is.
        String stored(password);
        if (!stored.isEmpty() && stored.toMultiByte(kCodePageUtf8) &&
            SecretStore::isProtected(std::string(stored.text8(), size_t(stored.length())))) {
            std::string secret;
            SecretStore::reveal(std::string(stored.text8(), size_t(stored.length())), secret);
            password.assignUtf8(secret.c_str());
        }
    }
};

// The line's 8-bit bytes; empty for an empty line.
std::string bytesOf(const String& line)
{
    const int32_t n = line.length();
    const char* text = n > 0 ? line.text8() : nullptr;
    return text ? std::string(text, size_t(n)) : std::string();
}

std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool beginsWith(const std::string& line, const char* name) { return line.compare(0, std::strlen(name), name) == 0; }

// The first decimal number at or after the index; 0 when there is none. Saturates instead of
// overflowing.
int64_t firstNumberFrom(const std::string& line, size_t index)
{
    while (index < line.size() && !(line[index] >= '0' && line[index] <= '9'))
        ++index;
    int64_t value = 0;
    for (; index < line.size() && line[index] >= '0' && line[index] <= '9'; ++index)
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (line[index] - '0');
    return value;
}

int32_t statusCodeOf(const std::string& line)
{
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return 0;
    const int64_t code = firstNumberFrom(line, space + 1);
    return code > INT32_MAX ? INT32_MAX : int32_t(code);
}

bool schemeIs(const ConstString& protocol, const char* scheme)
{
    return protocol.compare(ConstString(scheme), true) == 0;
}

// The 8-bit form of the text in the system code page; empty when it cannot be converted.
std::string text8Of(const ConstString& text)
{
    String copy(text);
    if (copy.isEmpty() || !copy.toMultiByte(kCodePageSystem))
        return std::string();
    return bytesOf(copy);
}

// False for a host that would break the request's lines (control characters or blanks), as a
// redirect's location may carry.
bool isPlainHost(const std::string& host)
{
    if (host.empty())
        return false;
    for (const char c : host)
        if (uint8_t(c) <= 0x20 || uint8_t(c) == 0x7F)
            return false;
    return true;
}

// "Basic " and the Base64 form of user ":" password; false when it holds non-ASCII characters.
bool basicCredentials(const ConstString& user, const ConstString& password, String& out)
{
    String joined(user);
    joined.toWideString();
    joined.append16(u":");
    joined.append(password);
    if (!encodeBase64(joined))
        return false;
    out.assign8("Basic ");
    out.append(joined);
    return true;
}

} // namespace

FUrlHandler* FUrlHttpHandler::create(FUrl& url) { return new (std::nothrow) FUrlHttpHandler(&url); }

void FUrlHttpHandler::setLoginDialog(HttpLoginDialogFunction dialog) { loginDialog.store(dialog); }

FUrlHttpHandler::FUrlHttpHandler(FUrl* url) : FUrlHandler(url), timeout_(FHttpConnection::kDefaultTimeout) {}

FUrlHttpHandler::~FUrlHttpHandler()
{
    // A login request still queued must not reach a destroyed handler.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    dropStream();
}

void FUrlHttpHandler::copyStateTo(FUrlHttpHandler& copy) const
{
    {
        std::lock_guard<std::mutex> lock(streamLock_);
        copy.stream_ = stream_;
    }
    copy.contentLength_ = contentLength_;
    copy.responseText_ = responseText_;
    copy.proxyAuthentication_ = proxyAuthentication_;
    copy.serverAuthentication_ = serverAuthentication_;
    copy.user_ = user_;
    copy.password_ = password_;
    copy.dialogResult_ = dialogResult_;
    copy.timeout_ = timeout_;
}

CmObject* FUrlHttpHandler::clone() const
{
    FUrlHttpHandler* copy = new (std::nothrow) FUrlHttpHandler(url_);
    if (copy)
        copyStateTo(*copy);
    return copy;
}

int64_t FUrlHttpHandler::notify(FMessage* message)
{
    if (!message || !message->isId(kAuthenticateMessage))
        return 0;
    static const UTranslatedString title("Authentication needed");
    dialogResult_ = false;
    String user(u"");
    String password(u"");
    const HttpLoginDialogFunction dialog = loginDialog.load();
    if (dialog && dialog(ConstString(title.text()), user, password)) {
        user_ = user;
        password_ = password;
        dialogResult_ = true;
    }
    // The event keeps the signal until the waiting open takes it.
    event_.signal();
    return 1;
}

void FUrlHttpHandler::holdStream(FHttpConnection* connection)
{
    std::lock_guard<std::mutex> lock(streamLock_);
    stream_ = connection;
}

bool FUrlHttpHandler::dropStream()
{
    IPtr<FStream> held;
    {
        std::lock_guard<std::mutex> lock(streamLock_);
        held = std::move(stream_);
        stream_.reset();
    }
    // A clone may still share the connection: it is closed for every sharer, as the one
    // network stream it is.
    return held && static_cast<FHttpConnection*>(held.get())->close();
}

bool FUrlHttpHandler::close() { return dropStream(); }

void FUrlHttpHandler::abort()
{
    aborted_.store(true);
    {
        std::lock_guard<std::mutex> lock(streamLock_);
        if (stream_)
            static_cast<FHttpConnection*>(stream_.get())->abort();
    }
    event_.signal();
}

bool FUrlHttpHandler::secure(FHttpConnection&, const char*) { return true; }

bool FUrlHttpHandler::open()
{
    if (stream_)
        return true;
    if (!url_)
        return false;
    aborted_.store(false);
    for (int32_t restarts = 0;; ++restarts) {
        Step step = Step::kDone;
        const bool result = exchange(step);
        if (step == Step::kDone)
            return result;
        if (restarts >= kMaxRestarts || aborted_.load())
            return false;
    }
}

bool FUrlHttpHandler::buildRequest(String& request, bool absoluteTarget, const String& proxyUser,
                                   const String& proxyPassword) const
{
    String file(url_->getFile());
    FUrl::encodeText(file);
    request.assign8("GET ");
    if (absoluteTarget) {
        request.append(url_->getProtocol());
        request.append8("://");
        request.append(url_->getHost());
        if (url_->getPort() != 0)
            request.append8((":" + std::to_string(unsigned(url_->getPort()))).c_str());
    }
    request.append8("/");
    request.append(file);
    request.append8(" HTTP/1.0\r\nHost: ");
    request.append(url_->getHost());
    request.append8("\r\n");
    String credentials;
    // Proxy credentials go only to a proxy that reads the request, never through a tunnel.
    if (proxyAuthentication_ == 1 && absoluteTarget && basicCredentials(proxyUser, proxyPassword, credentials)) {
        request.append8("Proxy-Authorization: ");
        request.append(credentials);
        request.append8("\r\n");
    }
    if (serverAuthentication_ == 1 && basicCredentials(user_, password_, credentials)) {
        request.append8("Authorization: ");
        request.append(credentials);
        request.append8("\r\n");
    }
    request.append8("User-Agent: Tarvolund HTTP URL Handler\r\n\r\n");
    return request.toMultiByte(kCodePageSystem);
}

bool FUrlHttpHandler::openTunnel(FHttpConnection& connection, const String& proxyUser,
                                 const String& proxyPassword, Step& step)
{
    const std::string authority = text8Of(url_->getHost()) + ":" + std::to_string(unsigned(url_->getPort()));
    String request;
    request.assign8(("CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n").c_str());
    String credentials;
    if (proxyAuthentication_ == 1 && basicCredentials(proxyUser, proxyPassword, credentials)) {
        request.append8("Proxy-Authorization: ");
        request.append(credentials);
        request.append8("\r\n");
    }
    request.append8("User-Agent: Tarvolund HTTP URL Handler\r\n\r\n");
    const int64_t length = request.length();
    if (!request.toMultiByte(kCodePageSystem) || connection.writeRaw(request.text8(), length) < length)
        return false;
    String line;
    int64_t headBytes = connection.readLine(line);
    if (headBytes <= 0)
        return false;
    const int32_t status = statusCodeOf(bytesOf(line));
    bool basicChallenge = false;
    for (;;) {
        const int64_t n = connection.readLine(line);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        // A proxy that never ends its head would keep the open from returning.
        headBytes += n;
        if (headBytes > kMaxHeadBytes)
            return false;
        const std::string bytes = bytesOf(line);
        if (status == 407 && beginsWith(bytes, "Proxy-Authenticate:") &&
            bytes.compare(std::min<size_t>(20, bytes.size()), 5, "Basic") == 0)
            basicChallenge = true;
    }
    if (basicChallenge) {
        proxyAuthentication_ = 1;
        step = Step::kRestart;
        return false;
    }
    return status >= 200 && status <= 299;
}

void FUrlHttpHandler::followLocation(const ConstString& location)
{
    String text(location);
    text.toWideString();
    text.trim();
    const char16_t* units = text.text16();
    const bool samePlace = units && units[0] == u'/' && units[1] != u'/';
    String file;
    if (samePlace) {
        // A path on the same server: host, port and scheme stay.
        file.assign(ConstString(text, 1));
    } else {
        url_->setUrl(text);
        file.assign(url_->getFile());
    }
    // The location arrives percent-encoded and the request encodes the file part again, so the
    // file part holds it decoded: the server gets back the path it named.
    FUrl::decodeText(file);
    url_->setFile(file, false);
}

bool FUrlHttpHandler::waitForLogin()
{
    FMessenger* messenger = FMessenger::instance();
    FMessage* message = messenger ? new (std::nothrow) FMessage(kAuthenticateMessage) : nullptr;
    if (!message)
        return false;
    event_.reset();
    messenger->postMessage(this, message);
    event_.wait();
    if (aborted_.load()) {
        messenger->cancelMessages(this);
        return false;
    }
    return dialogResult_;
}

bool FUrlHttpHandler::exchange(Step& step)
{
    step = Step::kDone;
    responseText_.assign16(u"");
    ProxySettings proxy;
    proxy.read();

    const std::string host = text8Of(url_->getHost());
    if (!isPlainHost(host))
        return false;
    IPtr<FHttpConnection> connection = IPtr<FHttpConnection>::adopt(new (std::nothrow) FHttpConnection);
    if (!connection)
        return false;
    connection->setTimeout(timeout_);
    holdStream(connection.get());
    if (aborted_.load()) {
        dropStream();
        return false;
    }
    const bool connected = proxy.use ? connection->connect(text8Of(proxy.host).c_str(), proxy.port)
                                     : connection->connect(host.c_str(), url_->getPort());
    const bool tunnel = proxy.use && tunnels();
    if (!connected || (tunnel && !openTunnel(*connection, proxy.user, proxy.password, step)) ||
        !secure(*connection, host.c_str())) {
        dropStream();
        return false;
    }

    String request;
    if (!buildRequest(request, proxy.use && !tunnel, proxy.user, proxy.password)) {
        dropStream();
        return false;
    }
    const int64_t length = request.length();
    const int64_t written = length > 0 ? connection->writeRaw(request.text8(), length) : 0;
    if (written < length || length == 0) {
        dropStream();
        return false;
    }

    String line;
    if (connection->readLine(line) <= 0) {
        dropStream();
        return false;
    }
    std::string bytes = bytesOf(line);
    const int32_t status = statusCodeOf(bytes);
    responseText_.append(line);
    responseText_.append16(u"\n");

    bool chunked = false;
    int64_t headBytes = int64_t(bytes.size());
    for (;;) {
        const int64_t n = connection->readLine(line);
        if (n < 0) {
            // The peer closed the connection before the head ended: what arrived is the answer.
            // A time-out, an abort or a broken TLS stream is a failure, not an end.
            if (!connection->isOk()) {
                dropStream();
                return false;
            }
            return true;
        }
        if (n == 0) {
            if (status >= 400 && status <= 599) {
                dropStream();
                return false;
            }
            // HTTP/1.1 servers may send a chunked body even to this client: the caller reads
            // the plain body.
            if (chunked)
                connection->setChunked();
            return true;
        }
        headBytes += n;
        if (headBytes > kMaxHeadBytes) {
            dropStream();
            return false;
        }
        responseText_.append(line);
        responseText_.append16(u"\n");
        bytes = bytesOf(line);
        if (beginsWith(bytes, "Transfer-Encoding:")) {
            chunked = lowered(bytes.substr(18)).find("chunked") != std::string::npos;
        } else if (beginsWith(bytes, "Content-Length:")) {
            contentLength_ = firstNumberFrom(bytes, 16);
        } else if (beginsWith(bytes, "Location:") && (status == 301 || status == 302 || status == 307)) {
            const String oldHost(url_->getHost());
            const uint16_t oldPort = url_->getPort();
            followLocation(ConstString(line, 9));
            dropStream();
            if (!schemeIs(url_->getProtocol(), scheme()))
                return false;
            // Credentials typed for one server are not handed to another.
            if (url_->getHost().compare(oldHost, true) != 0 || url_->getPort() != oldPort)
                serverAuthentication_ = 0;
            step = Step::kRestart;
            return false;
        } else if (beginsWith(bytes, "Proxy-Authenticate:") && status == 407) {
            if (bytes.compare(std::min<size_t>(20, bytes.size()), 5, "Basic") == 0) {
                proxyAuthentication_ = 1;
                dropStream();
                step = Step::kRestart;
                return false;
            }
        } else if (beginsWith(bytes, "WWW-Authenticate:") && status == 401) {
            if (bytes.compare(std::min<size_t>(18, bytes.size()), 5, "Basic") == 0) {
                serverAuthentication_ = 1;
                dropStream();
                if (!waitForLogin())
                    return false;
                step = Step::kRestart;
                return false;
            }
        }
    }
}

FUrlHandler* FUrlHttpsHandler::create(FUrl& url) { return new (std::nothrow) FUrlHttpsHandler(&url); }

CmObject* FUrlHttpsHandler::clone() const
{
    FUrlHttpsHandler* copy = new (std::nothrow) FUrlHttpsHandler(url_);
    if (copy) {
        copyStateTo(*copy);
        copy->trustFile_ = trustFile_;
    }
    return copy;
}

bool FUrlHttpsHandler::secure(FHttpConnection& connection, const char* host)
{
    return connection.startTls(host, trustFile_);
}

} // namespace vorn
