// Tests of the HTTP and HTTPS URL handlers and their connection stream against a local server.
#include "storage/fhttpurlhandler.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "storage/fbase64.h"
#include "storage/fdefaultpool.h"
#include "storage/fhttpconnection.h"
#include "storage/furl.h"
#include "storage/secretstore.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/httptestserver.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace vorn {

namespace {

// The text carries its own line end and is the last header line in the requests compared whole, so
// those expectations append a single "\r\n" after it for the blank line that ends the head.
constexpr char kUserAgent[] = "User-Agent: Tarvolund HTTP URL Handler\r\n";

// The head is passed without its closing line ends: lines inside it are separated by "\r\n" and
// the blank line is added here. A head that already ended in "\r\n" would push an empty line into
// the body.
std::string reply(const std::string& head, const std::string& body = "")
{
    return head + "\r\n\r\n" + body;
}

// The answer is captured by value because the responder is called later, after the argument may be
// gone. It ignores both the request and its index, so a repeated request gets the same reply
// again.
HttpTestServer::Responder always(const std::string& answer)
{
    return [answer](const std::string&, int) { return std::optional<std::string>(answer); };
}

// The handler keeps the address of the caller's url, and a redirect changes that very object, so
// the url must be declared before the handler and outlive it. The 2000 ms limit is shorter than
// the 10 s that openWithin grants, so one silent wait ends as a failed open and not as a reported
// hang.
IPtr<FUrlHttpHandler> httpHandler(FUrl& url)
{
    IPtr<FUrlHttpHandler> handler = IPtr<FUrlHttpHandler>::adopt(new FUrlHttpHandler(&url));
    handler->setTimeout(2000);
    return handler;
}

// One single readRaw call has to deliver everything, so a test that expects several pieces joined
// also checks that the stream goes on reading across them. The limit is the size of the buffer; a
// shorter result is cut to what arrived.
std::string readAll(FStream& stream, int64_t limit)
{
    std::string bytes(size_t(limit), '\0');
    const int64_t n = stream.readRaw(bytes.data(), limit);
    // A failed read may return a negative count, which would turn into a huge size in the cast, so
    // zero and below both become the empty string.
    bytes.resize(n > 0 ? size_t(n) : 0);
    return bytes;
}

std::string text8(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte(65001);
    return copy.isEmpty() ? std::string() : std::string(copy.text8(), size_t(copy.length()));
}

// Runs the open on a thread of its own so that a hang fails the test instead of stopping it.
bool openWithin(FUrlHandler& handler, int seconds = 10)
{
    // The async policy must be named: with the default one the call may be deferred until somebody
    // asks for the result, and then wait_for would report "deferred" and not "ready".
    std::future<bool> result = std::async(std::launch::async, [&handler] { return handler.open(); });
    if (result.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        // The abort is what lets the blocked open return. The wait after it is needed because the
        // lambda holds the handler by reference, so the thread must have left it before the caller
        // may destroy it.
        handler.abort();
        result.wait();
        ADD_FAILURE() << "open did not return in time";
        return false;
    }
    return result.get();
}

// A text that the test sets after its server has started and the server's thread reads.
class SharedText
{
public:
    void set(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
    }
    // It returns a copy made under the lock; a reference would be read after the lock is released,
    // while set might be changing the text.
    std::string get() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

private:
    // Mutable so that the constant get can lock it.
    mutable std::mutex mutex_;
    std::string text_;
};

} // namespace

// encodeBase64 replaces the text in place and reports whether it did. Worked case: "f" is
// 01100110, split into 011001 (25, "Z") and 10 filled up to 100000 (32, "g"), then two "="
// complete the group of four. An empty text is refused just like one with a character outside
// ASCII, and a refused text stays as it was.
TEST(HttpBase64, EncodesAsciiAndRefusesTheRest)
{
    struct Case
    {
        const char16_t* input;
        bool ok;
        const char* expected; // UTF-8; the unchanged input when the encoding is refused
    };
    const Case cases[] = {
        {u"f", true, "Zg=="},
        {u"fo", true, "Zm8="},
        {u"foo", true, "Zm9v"},
        {u"Aladdin:open sesame", true, "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {u"", false, ""},
        {u"us\u00e9r:pw", false, "us\xc3\xa9r:pw"},
        {u"\u20ac", false, "\xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        String text(c.input);
        EXPECT_EQ(encodeBase64(text), c.ok) << c.expected;
        EXPECT_EQ(text8(text), c.expected);
    }
}

// isTypeOf walks up the base classes unless its second argument is false, in which case only the
// object's own class name matches. That is why the last check fails for a base that the default
// form accepts. Nothing is opened here, so the port does not matter.
TEST(FUrlHttpHandler, TypeNamesFollowTheBaseChain)
{
    FUrl url("http", "127.0.0.1", 1, u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> http = httpHandler(url);
    IPtr<FUrlHttpsHandler> https = IPtr<FUrlHttpsHandler>::adopt(new FUrlHttpsHandler(&url));
    EXPECT_STREQ(http->className(), "FUrlHttpHandler");
    EXPECT_STREQ(https->className(), "FUrlHttpsHandler");
    for (const char* name : {"FUrlHttpHandler", "FUrlHandler", "CmObject", "FObject"})
        EXPECT_TRUE(https->isTypeOf(name)) << name;
    EXPECT_FALSE(http->isTypeOf("FUrlHttpsHandler"));
    // create hands over a new object that the caller owns, so it is adopted like one made with
    // new. The handler refers to the url it was given and not to a copy, which the pointer
    // comparison below fixes.
    IPtr<FUrlHandler> made = IPtr<FUrlHandler>::adopt(FUrlHttpsHandler::create(url));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->className(), "FUrlHttpsHandler");
    EXPECT_EQ(made->getUrl(), &url);
    made = IPtr<FUrlHandler>::adopt(FUrlHttpHandler::create(url));
    EXPECT_STREQ(made->className(), "FUrlHttpHandler");
    EXPECT_FALSE(http->isTypeOf("FUrlHandler", false));
}

// The size comes from the header and not from the bytes sent: "hello world!" has 12 bytes and 8
// more follow. The path is escaped, the Host line has no port, and the user and password of the
// url appear nowhere in the request.
TEST(FUrlHttpHandler, DirectGetSendsTheExactRequestAndReadsTheBody)
{
    HttpTestServer server(always(reply("HTTP/1.0 200 OK\r\nContent-Length: 12", "hello world!trailing")));
    FUrl url("http", "127.0.0.1", server.port(), u"a b.txt", u"urluser", u"urlpass");
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(handler->getSize(), 12);
    ASSERT_NE(handler->getStream(), nullptr);
    EXPECT_EQ(readAll(*handler->getStream(), 12), "hello world!");
    // The response text holds the status line and the header lines, each ended by a single "\n",
    // without the blank line that closes the head.
    EXPECT_EQ(text8(handler->getResponseText()), "HTTP/1.0 200 OK\nContent-Length: 12\n");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], std::string("GET /a%20b.txt HTTP/1.0\r\nHost: 127.0.0.1\r\n") + kUserAgent + "\r\n");
    // A second open with the stream still held answers at once.
    EXPECT_TRUE(handler->open());
    // The count is still one, so the second open did not talk to the server again.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(handler->close());
    EXPECT_EQ(handler->getStream(), nullptr);
    // The first close gave up the stream, so a second one has nothing to close and reports false.
    EXPECT_FALSE(handler->close());
}

// The name is compared with its case and from the start of the line, so "content-length" and
// "X-Content-Length" leave the size at 0, as does a value that is no number. Extra blanks before
// the number are skipped. The size is only what the header claims: 77 is reported although the
// body has 5 bytes.
TEST(FUrlHttpHandler, ContentLengthIsRecognisedOnlyWithItsExactName)
{
    struct Case
    {
        const char* header;
        int64_t size;
    };
    const Case cases[] = {{"Content-Length: 5", 5},  {"content-length: 5", 0}, {"Content-Length: none", 0},
                          {"Content-Length:  77", 77}, {"X-Content-Length: 9", 0}};
    for (const Case& c : cases) {
        HttpTestServer server(always(reply(std::string("HTTP/1.0 200 OK\r\n") + c.header, "abcde")));
        FUrl url("http", "127.0.0.1", server.port(), u"f", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        ASSERT_TRUE(openWithin(*handler)) << c.header;
        EXPECT_EQ(handler->getSize(), c.size) << c.header;
    }
}

// The chunks are "hello" (5, with an extension to be ignored) and ", world" (7), then the zero
// chunk and a trailer line. The read asks for 100 bytes and gets 12, so it must join the chunks,
// stop at the zero chunk and leave the stream in good state.
TEST(FUrlHttpHandler, ChunkedBodyIsDeliveredWithoutItsFraming)
{
    const std::string body = "5;ext=1\r\nhello\r\n7\r\n, world\r\n0\r\nX-Trailer: 1\r\n\r\n";
    HttpTestServer server(always(reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", body)));
    FUrl url("http", "127.0.0.1", server.port(), u"c", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 100), "hello, world");
    EXPECT_TRUE(handler->getStream()->isOk());
}

// "zz" is no hexadecimal chunk size. The open still succeeds because it needs only the head; the
// framing is first looked at when the body is read, so the error shows in the stream's state and
// not in the result of open.
TEST(FUrlHttpHandler, BrokenChunkFramingFailsTheStream)
{
    HttpTestServer server(always(reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", "zz\r\nhello\r\n")));
    FUrl url("http", "127.0.0.1", server.port(), u"c", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 100), "");
    EXPECT_FALSE(handler->getStream()->isOk());
}

// Each head is closed by its blank line, so the status is checked and the open fails. The response
// text is kept all the same, which lets a caller find out why.
TEST(FUrlHttpHandler, ErrorStatusesFailAndLeaveNoStream)
{
    for (const char* status : {"HTTP/1.0 404 Not Found", "HTTP/1.0 400 Bad", "HTTP/1.0 503 Busy"}) {
        HttpTestServer server(always(reply(status, "missing")));
        FUrl url("http", "127.0.0.1", server.port(), u"gone", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        EXPECT_FALSE(openWithin(*handler)) << status;
        EXPECT_EQ(handler->getStream(), nullptr);
        EXPECT_EQ(text8(handler->getResponseText()), std::string(status) + "\n");
    }
}

// The status is judged only when the blank line has ended the head. A 404 cut off after its status
// line therefore opens with an empty body, while the complete 404 of the previous test fails. What
// cannot be done without is a status line that is not empty.
TEST(FUrlHttpHandler, TruncatedResponses)
{
    struct Case
    {
        std::string answer;
        bool opens;
        std::string body;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\n", true, ""},                              // closed after the status line
        {"HTTP/1.0 200 OK\r\nContent-Len", true, ""},                  // closed inside a header line
        {"HTTP/1.0 404 Not Found\r\n", true, ""},                      // no end of head: status not checked
        {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort", true, "short"}, // body cut short
        {"", false, ""},                                               // nothing at all
        {"\r\n", false, ""},                                           // empty status line
    };
    for (const Case& c : cases) {
        HttpTestServer server(always(c.answer));
        FUrl url("http", "127.0.0.1", server.port(), u"t", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        // An assertion and not an expectation, because the next step uses the stream, which is
        // null when the open has failed.
        ASSERT_EQ(openWithin(*handler), c.opens) << c.answer;
        if (c.opens)
            EXPECT_EQ(readAll(*handler->getStream(), 100), c.body) << c.answer;
        else
            EXPECT_EQ(handler->getStream(), nullptr);
    }
}

// The limit counts the bytes of the head's lines without their line ends, so the test builds one
// head that just fits and others that are one line longer.
TEST(FUrlHttpHandler, HeadPastItsLimitFailsTheOpen)
{
    // Filler header lines of 1000 bytes each; the status line counts towards the limit too.
    const std::string status = "HTTP/1.0 200 OK";
    const std::string filler = "X-Filler: " + std::string(990, 'a');
    // The division rounds down to the most whole filler lines that fit after the 15 bytes of the
    // status line. With a limit of 10000, for example, it gives 9985 / 1000 = 9 lines, 9015 bytes
    // counted, and a tenth line would make 10015.
    const int64_t fitting = (FUrlHttpHandler::kMaxHeadBytes - int64_t(status.size())) / int64_t(filler.size());
    struct Case
    {
        int64_t lines;
        bool ended;
        bool opens;
    };
    // The third case matters because a head that is merely cut off does open, as the truncated
    // responses show. Its failure can thus come only from the limit and not from the missing blank
    // line.
    const Case cases[] = {
        {fitting, true, true},       // the largest head that fits
        {fitting + 1, true, false},  // one line past the limit
        {fitting + 1, false, false}, // past the limit and never ended
    };
    for (const Case& c : cases) {
        std::string answer = status + "\r\n";
        for (int64_t i = 0; i < c.lines; ++i)
            answer += filler + "\r\n";
        if (c.ended)
            answer += "\r\nbody";
        HttpTestServer server(always(answer));
        FUrl url("http", "127.0.0.1", server.port(), u"h", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        ASSERT_EQ(openWithin(*handler), c.opens) << c.lines << " lines, ended " << c.ended;
        if (c.opens)
            EXPECT_EQ(readAll(*handler->getStream(), 100), "body");
        else
            EXPECT_EQ(handler->getStream(), nullptr);
    }
}

// The target server starts first because its port goes into the Location text. The two servers are
// addressed by different names of the same machine, so the Host line shows that the new name was
// taken over; the caller's url is changed along with it.
TEST(FUrlHttpHandler, RedirectIsFollowedToTheNewHost)
{
    HttpTestServer target(always(reply("HTTP/1.0 200 OK\r\nContent-Length: 2", "ok")));
    const std::string location = "http://localhost:" + std::to_string(target.port()) + "/new/place";
    HttpTestServer first(always(reply("HTTP/1.0 302 Found\r\nLocation: " + location)));
    FUrl url("http", "127.0.0.1", first.port(), u"old", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 2), "ok");
    ASSERT_EQ(target.requests().size(), 1u);
    EXPECT_EQ(target.requests()[0], std::string("GET /new/place HTTP/1.0\r\nHost: localhost\r\n") + kUserAgent + "\r\n");
    EXPECT_EQ(text8(url.getHost()), "localhost");
}

// An escape in the Location must not be escaped again: "%20" would otherwise reach the server as
// "%2520". The cases cover a path alone, which keeps the current host and port, and a whole
// address with a query.
TEST(FUrlHttpHandler, RedirectPathsReachTheServerAsTheyWereSent)
{
    struct Case
    {
        const char* location;
        const char* requestLine;
    };
    const Case cases[] = {
        {"/same%20server/x.txt", "GET /same%20server/x.txt HTTP/1.0\r\n"},
        {" /plain", "GET /plain HTTP/1.0\r\n"},
        {"http://127.0.0.1:PORT/abs%20path?q=1", "GET /abs%20path?q=1 HTTP/1.0\r\n"},
    };
    for (const Case& c : cases) {
        SharedText location;
        // Index 0 is the first request and gets the redirect; the one that follows it gets the
        // body. No blank is written after "Location:", so each case decides whether one is there.
        // The text is declared before the server because the server's thread reads it by
        // reference.
        HttpTestServer server([&location](const std::string&, int index) {
            return std::optional<std::string>(index == 0 ? reply("HTTP/1.0 302 Found\r\nLocation:" + location.get())
                                                         : reply("HTTP/1.0 200 OK", "there"));
        });
        std::string text = c.location;
        // The port is known only once the server runs, so the placeholder is filled in here,
        // before the open sends the first request.
        const size_t port = text.find("PORT");
        if (port != std::string::npos)
            text.replace(port, 4, std::to_string(server.port()));
        location.set(text);
        FUrl url("http", "127.0.0.1", server.port(), u"start", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        ASSERT_TRUE(openWithin(*handler)) << c.location;
        EXPECT_EQ(readAll(*handler->getStream(), 5), "there");
        const std::vector<std::string> requests = server.requests();
        ASSERT_EQ(requests.size(), 2u) << c.location;
        // rfind with position 0 can match only at the start, so this compares the beginning of the
        // request without searching the rest.
        EXPECT_EQ(requests[1].rfind(c.requestLine, 0), 0u) << requests[1];
        EXPECT_NE(requests[1].find("Host: 127.0.0.1\r\n"), std::string::npos);
    }
}

// The server redirects each request back to itself. The first attempt is not a restart, which
// makes the number of connections one more than kMaxRestarts.
TEST(FUrlHttpHandler, RedirectLoopEndsAfterABoundedNumberOfRestarts)
{
    SharedText location;
    HttpTestServer loop([&location](const std::string&, int) {
        return std::optional<std::string>(reply("HTTP/1.0 301 Moved\r\nLocation: " + location.get()));
    });
    location.set("http://127.0.0.1:" + std::to_string(loop.port()) + "/again");
    FUrl url("http", "127.0.0.1", loop.port(), u"start", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(handler->getStream(), nullptr);
    EXPECT_EQ(loop.connections(), FUrlHttpHandler::kMaxRestarts + 1);
}

// A plain handler follows a redirect only to its own scheme; even "https" is refused. The single
// connection shows that the open gave up after the first answer.
TEST(FUrlHttpHandler, RedirectToAnotherSchemeFails)
{
    for (const char* location : {"https://127.0.0.1:1/x", "ftp://127.0.0.1/x"}) {
        HttpTestServer server(always(reply(std::string("HTTP/1.0 307 Temporary\r\nLocation: ") + location)));
        FUrl url("http", "127.0.0.1", server.port(), u"x", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        EXPECT_FALSE(openWithin(*handler)) << location;
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(handler->getStream(), nullptr);
    }
}

// Following this Location would change the url's port to 1, so the unchanged port, together with
// the body, shows that the header had no effect under a 200 status.
TEST(FUrlHttpHandler, LocationIsIgnoredWithoutARedirectStatus)
{
    HttpTestServer server(always(reply("HTTP/1.0 200 OK\r\nLocation: http://127.0.0.1:1/x", "body")));
    FUrl url("http", "127.0.0.1", server.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 4), "body");
    EXPECT_EQ(url.getPort(), server.port());
}

// An empty optional means that the server gives no answer, unlike an empty string, which is an
// answer without bytes. The limit is lowered to 200 ms, far below the guard of openWithin, so the
// open has to end by its own timeout.
TEST(FUrlHttpHandler, ServerThatStopsAnsweringTimesOut)
{
    HttpTestServer silent([](const std::string&, int) { return std::optional<std::string>(); });
    FUrl url("http", "127.0.0.1", silent.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    handler->setTimeout(200);
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(handler->getStream(), nullptr);
}

// The handler's limit of 60 s is longer than the 10 s waited below, so only the abort can end the
// open in time.
TEST(FUrlHttpHandler, AbortFromAnotherThreadEndsABlockedOpen)
{
    HttpTestServer silent([](const std::string&, int) { return std::optional<std::string>(); });
    FUrl url("http", "127.0.0.1", silent.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    handler->setTimeout(60000);
    std::future<bool> result = std::async(std::launch::async, [&handler] { return handler->open(); });
    // A request seen by the server means that the open has connected and sent it, and is now at
    // the wait for the answer. An abort before that point would test something else.
    while (silent.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    handler->abort();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

// The inner block starts a server only to learn a port the system hands out, then destroys it, so
// that nobody listens there when the open connects.
TEST(FUrlHttpHandler, NoListenerFailsTheOpen)
{
    int port = 0;
    {
        HttpTestServer closed(always(""));
        port = closed.port();
    }
    FUrl url("http", "127.0.0.1", uint16_t(port), u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(handler->getStream(), nullptr);
}

namespace {

// Both are atomic because the dialog runs on the thread that delivers messages while the test's
// own thread sets and reads them. They outlive a test, so a test that relies on one sets it first.
std::atomic<int> gDialogCalls{0};
std::atomic<bool> gDialogConfirms{true};

// It fills in both fields even when it then reports a cancel, so a cancelled login must go by the
// return value and not by the texts. The fields have to arrive empty: the user and password of the
// url are not offered as a preset.
bool fakeLoginDialog(const ConstString& title, String& user, String& password)
{
    ++gDialogCalls;
    EXPECT_EQ(text8(title), "Authentication needed");
    EXPECT_TRUE(user.isEmpty());
    EXPECT_TRUE(password.isEmpty());
    user.assign16(u"user");
    password.assign16(u"pass");
    return gDialogConfirms.load();
}

// Delivers posted messages as the user-interface thread would, until destroyed.
class MessageThread
{
public:
    // The login question is a posted message, so without such a thread nobody would deliver it
    // during the open. An object of this class must therefore exist before a test opens a url
    // whose challenge leads to the dialog.
    MessageThread()
        : thread_([this] {
              while (!stop_.load()) {
                  FMessenger::instance()->deliverPostedMessages();
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~MessageThread()
    {
        // The flag must be set before the join, or the loop would not end; a thread still joinable
        // at its destruction would terminate the program.
        stop_.store(true);
        thread_.join();
    }

private:
    // This must stay declared before the thread: members are initialised in that order, and the
    // thread reads the flag as soon as it starts.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The choice depends on the request's content and not on its index: only a request with the exact
// credential line gets the 6-byte body. Wrong credentials are challenged again, so they cannot
// pass by being second. The texts are captured by value because the responder outlives this call.
HttpTestServer::Responder challengeFirst(const std::string& challengeHead, const std::string& credentialLine)
{
    return [=](const std::string& request, int) {
        if (request.find(credentialLine) != std::string::npos)
            return std::optional<std::string>(reply("HTTP/1.0 200 OK\r\nContent-Length: 6", "secret"));
        return std::optional<std::string>(reply(challengeHead));
    };
}

} // namespace

// The first request goes out without credentials, the 401 brings up the dialog, and its "user" and
// "pass" come back as "user:pass" in Base64, "dXNlcjpwYXNz". One dialog call and two requests are
// the whole exchange.
TEST(FUrlHttpHandler, ServerChallengeAsksForLoginOnceAndRepeatsWithCredentials)
{
    // The dialog is set for the whole class and not for one handler, so it is installed before the
    // open and set back to null at the end, or later tests would get it too.
    FUrlHttpHandler::setLoginDialog(&fakeLoginDialog);
    gDialogCalls = 0;
    gDialogConfirms = true;
    MessageThread ui;
    HttpTestServer server(challengeFirst("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"",
                                         "Authorization: Basic dXNlcjpwYXNz\r\n"));
    FUrl url("http", "127.0.0.1", server.port(), u"private", u"urluser", u"urlpass");
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 6), "secret");
    EXPECT_EQ(gDialogCalls.load(), 1);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].find("Authorization"), std::string::npos);
    // The credentials of the URL text itself are never sent.
    EXPECT_EQ(server.requests()[1].find("dXJsdXNlcjp1cmxwYXNz"), std::string::npos);
    FUrlHttpHandler::setLoginDialog(nullptr);
}

// A refused dialog ends the open at once: the server sees one connection, so the request is not
// repeated without credentials or with those that the dialog filled in.
TEST(FUrlHttpHandler, CancelledLoginFails)
{
    FUrlHttpHandler::setLoginDialog(&fakeLoginDialog);
    gDialogCalls = 0;
    gDialogConfirms = false;
    MessageThread ui;
    HttpTestServer server(always(reply("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"")));
    FUrl url("http", "127.0.0.1", server.port(), u"private", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(gDialogCalls.load(), 1);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(handler->getStream(), nullptr);
    FUrlHttpHandler::setLoginDialog(nullptr);
}

// Only a Basic challenge leads to a login. With another scheme the 401 is an error status like
// 404, and the open fails after one connection, with no dialog or message thread needed.
TEST(FUrlHttpHandler, NonBasicChallengeEndsWithTheStatusRule)
{
    HttpTestServer server(always(reply("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\"")));
    FUrl url("http", "127.0.0.1", server.port(), u"private", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(server.connections(), 1);
}

// The handler recognises its message by the exact text and returns 1; another message or a null
// pointer gives 0. It is called directly here, without the messenger, and it answers 1 even though
// no dialog is installed.
TEST(FUrlHttpHandler, NotifyAnswersOnlyTheLoginMessage)
{
    FUrl url("http", "127.0.0.1", 1, u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("something else"));
    EXPECT_EQ(handler->notify(other.get()), 0);
    EXPECT_EQ(handler->notify(nullptr), 0);
    IPtr<FMessage> login = IPtr<FMessage>::adopt(new FMessage("authenticate WWW"));
    EXPECT_EQ(handler->notify(login.get()), 1);
}

TEST(FUrlHttpHandler, CredentialsAreNotHandedToARedirectedHost)
{
    FUrlHttpHandler::setLoginDialog(&fakeLoginDialog);
    gDialogConfirms = true;
    MessageThread ui;
    HttpTestServer other(always(reply("HTTP/1.0 200 OK", "elsewhere")));
    const std::string location = "http://localhost:" + std::to_string(other.port()) + "/x";
    HttpTestServer server([&](const std::string& request, int) {
        if (request.find("Authorization: Basic") == std::string::npos)
            return std::optional<std::string>(reply("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\""));
        return std::optional<std::string>(reply("HTTP/1.0 302 Found\r\nLocation: " + location));
    });
    FUrl url("http", "127.0.0.1", server.port(), u"private", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0].find("Authorization"), std::string::npos);
    FUrlHttpHandler::setLoginDialog(nullptr);
}

namespace {

// Points the proxy settings at the local server for the life of the object.
class ProxyDefaults
{
public:
    // The settings go into the shared defaults pool, so they apply to every handler that reads
    // them and not to one object. The tests create this before the handler whose open is to use
    // the proxy.
    ProxyDefaults(uint16_t port, const char16_t* user, const char16_t* password)
    {
        FDefaults* section = FDefaultPool::instance().getSection("HttpHandlerDefaults", 0, true);
        EXPECT_NE(section, nullptr);
        // The expectation above records the failure but does not leave the constructor, so the
        // return is needed to keep the null section from being used.
        if (!section)
            return;
        section->setInt("Use Proxy", 1);
        section->setString("Proxy Host", u"127.0.0.1");
        section->setInt("Proxy Port", port);
        section->setString("Proxy User", user);
        section->setString("Proxy Passwd", password);
    }
    // Removing the whole section brings back direct connections for the tests that follow. Two
    // overlapping objects would share the section, and the first one destroyed would take the
    // settings away from the other.
    ~ProxyDefaults() { FDefaultPool::instance().removeSection("HttpHandlerDefaults", 0); }
};

} // namespace

// A proxy needs the whole address in the request line, port included, while the Host line keeps
// the bare name. The stored "pu:pp" is sent as "cHU6cHA=", but only after the 407 asked for it.
// The origin's name does not resolve, so the body can have come only through the proxy.
TEST(FUrlHttpHandler, ProxyGetsTheAbsoluteUrlAndItsChallengeIsAnswered)
{
    HttpTestServer proxy(challengeFirst("HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"",
                                        "Proxy-Authorization: Basic cHU6cHA=\r\n"));
    ProxyDefaults defaults(proxy.port(), u"pu", u"pp");
    FUrl url("http", "origin.invalid", 8080, u"a b.txt", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 6), "secret");
    const std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0],
              std::string("GET http://origin.invalid:8080/a%20b.txt HTTP/1.0\r\nHost: origin.invalid\r\n") + kUserAgent + "\r\n");
    EXPECT_EQ(requests[1], std::string("GET http://origin.invalid:8080/a%20b.txt HTTP/1.0\r\nHost: origin.invalid\r\n") +
                               "Proxy-Authorization: Basic cHU6cHA=\r\n" + kUserAgent + "\r\n");
}

// A hand-edited or damaged defaults file may hold a proxy port beyond 16 bits, or beyond 32: it
// names no port, as a missing one does, and the open fails instead of reaching the port its low
// bits name.
TEST(FUrlHttpHandler, AStoredProxyPortBeyondSixteenBitsReachesNoPort)
{
    HttpTestServer proxy(always(reply("HTTP/1.0 200 OK\r\nContent-Length: 6", "secret")));
    const int64_t port = proxy.port();
    // All four values share their low 16 bits with the real port. For port 40000 they are 105536,
    // -25536, 4295007296 and -4294927296, and cutting any of them to 16 bits gives 40000 again,
    // which would reach the proxy.
    for (const int64_t stored : {port + 65536, port - 65536, port + (int64_t(1) << 32), port - (int64_t(1) << 32)}) {
        ProxyDefaults defaults(0, u"", u"");
        // The constructor takes a 16-bit port and could not carry these values, so the number is
        // overwritten in the section afterwards.
        FDefaultPool::instance().getSection("HttpHandlerDefaults", 0, true)->setInt("Proxy Port", stored);
        FUrl url("http", "origin.invalid", 8080, u"x", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        EXPECT_FALSE(openWithin(*handler)) << stored;
        EXPECT_EQ(handler->getStream(), nullptr) << stored;
    }
    EXPECT_TRUE(proxy.requests().empty());

    // The counterpart to the loop: with the real port the same proxy answers, so the failures
    // above came from the stored number and not from the server.
    ProxyDefaults defaults(proxy.port(), u"", u"");
    FUrl url("http", "origin.invalid", 8080, u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler)) << "the port itself still reaches the proxy";
    EXPECT_EQ(proxy.requests().size(), 1u);
}

// A password stored in protected form is revealed before it is encoded for the proxy. If it cannot
// be revealed, an empty one takes its place and the stored text is not sent instead: "pu:" alone
// is three bytes and becomes "cHU6" without padding.
TEST(FUrlHttpHandler, ProtectedProxyPasswordIsRevealedForTheChallenge)
{
    SettingsSandbox sandbox;
    std::string stored;
    ASSERT_TRUE(SecretStore::protect("pp", stored));
    String protectedText;
    protectedText.assignUtf8(stored.c_str());
    // The table below keeps a pointer into this text, which therefore has to be wide already and
    // must stay unchanged while the cases run.
    protectedText.toWideString();
    struct Case
    {
        const char16_t* password;
        const char* credentialLine;
    };
    const Case cases[] = {
        {protectedText.text16(), "Proxy-Authorization: Basic cHU6cHA=\r\n"}, // pu:pp
        {u"enc1:00112233", "Proxy-Authorization: Basic cHU6\r\n"},           // unreadable: pu:
    };
    for (const Case& c : cases) {
        HttpTestServer proxy(challengeFirst("HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic",
                                            c.credentialLine));
        ProxyDefaults defaults(proxy.port(), u"pu", c.password);
        FUrl url("http", "origin.invalid", 0, u"x", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        EXPECT_TRUE(openWithin(*handler)) << c.credentialLine;
        for (const std::string& request : proxy.requests())
            EXPECT_EQ(request.find("enc1:"), std::string::npos);
    }
}

TEST(FUrlHttpHandler, ProxyCredentialsOutsideAsciiAreNotSent)
{
    HttpTestServer proxy(always(reply("HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"")));
    ProxyDefaults defaults(proxy.port(), u"p\u00fc", u"pp");
    FUrl url("http", "origin.invalid", 0, u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    EXPECT_FALSE(openWithin(*handler));
    const std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), size_t(FUrlHttpHandler::kMaxRestarts + 1));
    for (const std::string& request : requests) {
        EXPECT_EQ(request.find("Proxy-Authorization"), std::string::npos);
        // A url with port 0 is written without a port in the request line.
        EXPECT_EQ(request.rfind("GET http://origin.invalid/x HTTP/1.0\r\n", 0), 0u);
    }
}

// The host is written into the request line and the Host line, where a line end would begin a
// header of its own and a blank would split the request line. The proxy is needed for the test,
// since the name is then not resolved locally; no connection at all shows that the check comes
// before the connect.
TEST(FUrlHttpHandler, HostThatWouldBreakTheRequestLinesIsRefused)
{
    HttpTestServer proxy(always(reply("HTTP/1.0 200 OK", "x")));
    ProxyDefaults defaults(proxy.port(), u"", u"");
    for (const char* host : {"origin.invalid\r\nX-Injected: 1", "a\rb", "a b"}) {
        FUrl url("http", host, 80, u"x", nullptr, nullptr);
        IPtr<FUrlHttpHandler> handler = httpHandler(url);
        EXPECT_FALSE(openWithin(*handler)) << host;
    }
    EXPECT_EQ(proxy.connections(), 0);
}

// The clone points to the same stream object but holds a reference of its own, so closing the
// original leaves it usable. Reading through one moves the position for both. The size and the
// response text are copied.
TEST(FUrlHttpHandler, CloneSharesTheStreamAndCopiesTheExchangeState)
{
    HttpTestServer server(always(reply("HTTP/1.0 200 OK\r\nContent-Length: 4", "data")));
    FUrl url("http", "127.0.0.1", server.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpHandler> handler = httpHandler(url);
    ASSERT_TRUE(openWithin(*handler));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(handler->clone());
    auto* clone = static_cast<FUrlHttpHandler*>(copy.get());
    ASSERT_TRUE(clone->isTypeOf("FUrlHttpHandler"));
    EXPECT_EQ(clone->getStream(), handler->getStream());
    EXPECT_EQ(clone->getSize(), 4);
    EXPECT_EQ(text8(clone->getResponseText()), text8(handler->getResponseText()));
    EXPECT_TRUE(handler->close());
    EXPECT_NE(clone->getStream(), nullptr);
}

namespace {

// The two certificates are made once and shared by all tests of the suite, while each test gets
// its own folder for the trust files. One certificate carries the name the urls use, the other a
// name that does not match, so trust and name can be tested apart.
class HttpsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        localhost_ = new TestCertificate(TestCertificate::make("localhost"));
        otherName_ = new TestCertificate(TestCertificate::make("other.invalid"));
    }
    static void TearDownTestSuite()
    {
        delete localhost_;
        delete otherName_;
    }

    // The PEM file of the certificate, trusted only by the handlers that are given it.
    String trustFile(const TestCertificate& certificate, const char* name)
    {
        const std::string path = folder_.native(name);
        // The stream is a temporary and is closed at the end of this statement, so the file is
        // complete before its path is handed to a handler.
        std::ofstream(path, std::ios::binary) << certificate.certificate;
        String text;
        text.assignUtf8(path.c_str());
        return text;
    }

    // Trust is set per handler and has to be given before the open, since the handshake uses it.
    // The limit is 5 s here, still below the guard of openWithin.
    IPtr<FUrlHttpsHandler> httpsHandler(FUrl& url, const String& trust)
    {
        IPtr<FUrlHttpsHandler> handler = IPtr<FUrlHttpsHandler>::adopt(new FUrlHttpsHandler(&url));
        handler->setTimeout(5000);
        handler->setTrustFile(trust);
        return handler;
    }

    static TestCertificate* localhost_;
    static TestCertificate* otherName_;
    TempFolder folder_;
};

// Static members declared in the class need these definitions outside it. They stay null until
// SetUpTestSuite has run.
TestCertificate* HttpsTest::localhost_ = nullptr;
TestCertificate* HttpsTest::otherName_ = nullptr;

} // namespace

// Passing a certificate makes the test server speak TLS. The read asks for more than the 7 bytes
// that come, and the stream is still in good state afterwards, in contrast to a session that is
// cut.
TEST_F(HttpsTest, TrustedCertificateCarriesTheExchange)
{
    HttpTestServer server(always(reply("HTTP/1.0 200 OK\r\nContent-Length: 7", "private")), localhost_);
    FUrl url("https", "localhost", server.port(), u"a b", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*localhost_, "trusted.pem"));
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 100), "private");
    EXPECT_TRUE(handler->getStream()->isOk());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], std::string("GET /a%20b HTTP/1.0\r\nHost: localhost\r\n") + kUserAgent + "\r\n");
}

// The last argument makes the server drop the connection without the TLS closing alert. Over plain
// HTTP the same cut head opens with an empty body; here the end cannot be told from an
// interruption, so the open fails.
TEST_F(HttpsTest, SessionCutWithoutClosingAlertIsAFailure)
{
    const String trust = trustFile(*localhost_, "trusted.pem");
    {
        HttpTestServer cutInHead(always("HTTP/1.0 200 OK\r\n"), localhost_, nullptr, false);
        FUrl url("https", "localhost", cutInHead.port(), u"x", nullptr, nullptr);
        IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trust);
        EXPECT_FALSE(openWithin(*handler));
        EXPECT_EQ(handler->getStream(), nullptr);
    }
    HttpTestServer cutInBody(always(reply("HTTP/1.0 200 OK\r\nContent-Length: 40", "part")), localhost_, nullptr, false);
    FUrl url("https", "localhost", cutInBody.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trust);
    ASSERT_TRUE(openWithin(*handler));
    // The 4 bytes that did arrive are still delivered; that the other 36 are missing shows only in
    // the state of the stream, so a caller has to check isOk after reading.
    EXPECT_EQ(readAll(*handler->getStream(), 40), "part");
    EXPECT_FALSE(handler->getStream()->isOk());
}

// The empty request list matters as much as the failed open: the certificate is judged during the
// handshake, before anything of the request is sent.
TEST_F(HttpsTest, UntrustedCertificateFails)
{
    HttpTestServer server(always(reply("HTTP/1.0 200 OK", "private")), localhost_);
    FUrl url("https", "localhost", server.port(), u"x", nullptr, nullptr);
    // The system's store does not know the test's certificate; neither does another one's file.
    const String trusts[] = {String(u""), trustFile(*otherName_, "other.pem")};
    for (const String& trust : trusts) {
        IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trust);
        EXPECT_FALSE(openWithin(*handler));
        EXPECT_EQ(handler->getStream(), nullptr);
    }
    EXPECT_TRUE(server.requests().empty());
}

// The certificate is the very one in the trust file, so trust is not the obstacle; the only thing
// wrong is that it names "other.invalid" and not the "localhost" of the url.
TEST_F(HttpsTest, CertificateForAnotherHostNameFails)
{
    HttpTestServer server(always(reply("HTTP/1.0 200 OK", "private")), otherName_);
    FUrl url("https", "localhost", server.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*otherName_, "other.pem"));
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_TRUE(server.requests().empty());
}

// The server has no certificate and takes the handshake's bytes for a request. The shorter limit
// replaces the 5 s of the helper, so the test stays quick if no reply comes.
TEST_F(HttpsTest, PlainServerFailsTheHandshake)
{
    HttpTestServer plain(always(reply("HTTP/1.0 200 OK", "plain")));
    FUrl url("https", "localhost", plain.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*localhost_, "trusted.pem"));
    handler->setTimeout(300);
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(handler->getStream(), nullptr);
}

// A secure handler must not carry on over an open connection. The count of 0 shows that the target
// is not even connected to, so the refusal comes from the scheme alone.
TEST_F(HttpsTest, RedirectToPlainHttpIsRefused)
{
    HttpTestServer plain(always(reply("HTTP/1.0 200 OK", "plain")));
    const std::string location = "http://127.0.0.1:" + std::to_string(plain.port()) + "/x";
    HttpTestServer server(always(reply("HTTP/1.0 302 Found\r\nLocation: " + location)), localhost_);
    FUrl url("https", "localhost", server.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*localhost_, "trusted.pem"));
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(plain.connections(), 0);
}

// Both servers use the trusted certificate because the handshake and its checks are done anew for
// the redirect's target.
TEST_F(HttpsTest, RedirectToHttpsIsFollowed)
{
    HttpTestServer target(always(reply("HTTP/1.0 200 OK", "moved")), localhost_);
    const std::string location = "https://localhost:" + std::to_string(target.port()) + "/y";
    HttpTestServer server(always(reply("HTTP/1.0 301 Moved\r\nLocation: " + location)), localhost_);
    FUrl url("https", "localhost", server.port(), u"x", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*localhost_, "trusted.pem"));
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 100), "moved");
}

// The third argument is what the server sends in the clear to the CONNECT before the TLS session
// begins. Both the CONNECT and the request inside the tunnel end up in the server's list, hence
// two requests on one proxy.
TEST_F(HttpsTest, ProxyCarriesTheSessionThroughATunnel)
{
    // The proxy answers CONNECT and then stands for the far end of the tunnel itself.
    HttpTestServer proxy(always(reply("HTTP/1.0 200 OK", "tunnelled")), localhost_,
                         "HTTP/1.0 200 Connection established\r\n\r\n");
    ProxyDefaults defaults(proxy.port(), u"pu", u"pp");
    FUrl url("https", "localhost", 443, u"a b", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*localhost_, "trusted.pem"));
    ASSERT_TRUE(openWithin(*handler));
    EXPECT_EQ(readAll(*handler->getStream(), 100), "tunnelled");
    const std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The CONNECT names host and port in both lines, while the request inside leaves the port out.
    // The stored proxy credentials are absent as well, since this proxy did not ask for them.
    EXPECT_EQ(requests[0], std::string("CONNECT localhost:443 HTTP/1.0\r\nHost: localhost:443\r\n") + kUserAgent + "\r\n");
    // Inside the tunnel the origin gets the origin-form target and never the proxy credentials.
    EXPECT_EQ(requests[1], std::string("GET /a%20b HTTP/1.0\r\nHost: localhost\r\n") + kUserAgent + "\r\n");
}

// This proxy answers each CONNECT with 407, even with the right credentials, so the open tries
// until the restarts are used up. The first attempt goes without credentials and the second
// carries "pu:pp".
TEST_F(HttpsTest, TunnelChallengeIsAnsweredAndRefusalFails)
{
    HttpTestServer challenging(always(""), localhost_,
                               "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n\r\n");
    {
        ProxyDefaults defaults(challenging.port(), u"pu", u"pp");
        FUrl url("https", "localhost", 443, u"x", nullptr, nullptr);
        IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*localhost_, "trusted.pem"));
        EXPECT_FALSE(openWithin(*handler));
    }
    const std::vector<std::string> requests = challenging.requests();
    ASSERT_EQ(requests.size(), size_t(FUrlHttpHandler::kMaxRestarts + 1));
    EXPECT_EQ(requests[0].find("Proxy-Authorization"), std::string::npos);
    EXPECT_NE(requests[1].find("Proxy-Authorization: Basic cHU6cHA=\r\n"), std::string::npos);

    // A 403 offers nothing to answer, so it ends the open after one request. The block above has
    // closed by now, so its proxy settings are gone before the new ones are stored.
    HttpTestServer refusing(always(""), localhost_, "HTTP/1.0 403 Forbidden\r\n\r\n");
    ProxyDefaults defaults(refusing.port(), u"", u"");
    FUrl url("https", "localhost", 443, u"x", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*localhost_, "trusted.pem"));
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(refusing.requests().size(), 1u);
}

TEST_F(HttpsTest, TunnelAnswerPastTheHeadLimitFails)
{
    // The head's bytes are counted without their line ends; this one is just past the limit.
    const std::string status = "HTTP/1.0 200 Connection established";
    const std::string filler = "X-Filler: " + std::string(990, 'a');
    std::string answer = status + "\r\n";
    // The loop adds lines until the counted sum first exceeds the limit, so it overshoots by at
    // most one filler line. With a limit of 10000, for example, it starts at the 35 bytes of the
    // status line and stops after 10 lines at 10035.
    for (int64_t counted = int64_t(status.size()); counted <= FUrlHttpHandler::kMaxHeadBytes;
         counted += int64_t(filler.size()))
        answer += filler + "\r\n";
    answer += "\r\n";
    HttpTestServer proxy(always(reply("HTTP/1.0 200 OK", "tunnelled")), localhost_, answer.c_str());
    ProxyDefaults defaults(proxy.port(), u"", u"");
    FUrl url("https", "localhost", 443, u"x", nullptr, nullptr);
    IPtr<FUrlHttpsHandler> handler = httpsHandler(url, trustFile(*localhost_, "trusted.pem"));
    EXPECT_FALSE(openWithin(*handler));
    EXPECT_EQ(handler->getStream(), nullptr);
    // Only the CONNECT arrived: the overlong answer is neither tried again nor followed by a
    // request through the tunnel.
    EXPECT_EQ(proxy.requests().size(), 1u);
}

// The lines end at "\r\n", at "\n" or at a zero byte, and the last one at the end of the
// connection. readLine returns the length without the line end, so an empty line gives 0 and only
// the end of the data gives -1.
TEST(FHttpConnection, ReadLineSplitsAtLineEndsAndZeroBytes)
{
    // The length is given because the text contains a zero byte, at which the constructor would
    // otherwise stop: 5 + 4 + 1 + 6 + 4 = 20 bytes.
    HttpTestServer server(always(std::string("one\r\ntwo\n\nthree\0four", 20)));
    IPtr<FHttpConnection> connection = IPtr<FHttpConnection>::adopt(new FHttpConnection);
    connection->setTimeout(2000);
    ASSERT_TRUE(connection->connect("127.0.0.1", server.port()));
    ASSERT_EQ(connection->writeRaw("GET / HTTP/1.0\r\n\r\n", 18), 18);
    const char* expected[] = {"one", "two", "", "three", "four"};
    for (const char* line : expected) {
        String text;
        ASSERT_EQ(connection->readLine(text), int64_t(std::strlen(line)));
        EXPECT_EQ(text8(text), line);
    }
    String rest;
    EXPECT_EQ(connection->readLine(rest), -1);
    EXPECT_TRUE(connection->isOk());
    // The position counts the line ends too: 15 bytes of text and 5 of separators. Reaching the
    // end in order is no error, so the stream is still in good state.
    EXPECT_EQ(connection->tell(), 20);
    EXPECT_TRUE(connection->close());
}

// An empty name, a null pointer and a name that cannot resolve all fail in the same way, by a
// false result and no connection. The ending ".invalid" is reserved so that no such name exists.
TEST(FHttpConnection, UnresolvableHostFails)
{
    IPtr<FHttpConnection> connection = IPtr<FHttpConnection>::adopt(new FHttpConnection);
    EXPECT_FALSE(connection->connect("", 80));
    EXPECT_FALSE(connection->connect(nullptr, 80));
    EXPECT_FALSE(connection->connect("name.invalid", 80));
    EXPECT_FALSE(connection->isConnected());
}

} // namespace vorn
