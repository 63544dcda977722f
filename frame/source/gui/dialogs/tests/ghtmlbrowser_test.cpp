// Tests of the web browser launcher and the link view: addresses reach the desktop's opener as
// one argument each, never through a shell; mail addresses, local files, posted requests and
// link clicks.
#include "gui/dialogs/ghtmlbrowser.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/ulinkview.h"
#include "gui/dialogs/tests/openertesting.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace vorn {
namespace {

using BrowserTest = openertest::OpenerTest;

// Takes the addresses that start with "internal:".
class InternalLinks : public GHTMLBrowser::IDelegate
{
public:
    // Each address offered is noted, claimed or not, so a test can also see the ones passed back.
    // With 0 as its start position, rfind() can match at the front only, so "internal:" further
    // inside an address does not count.
    bool takeAddress(const ConstString& address) override
    {
        const std::string text = String(address).text8();
        taken.push_back(text);
        return text.rfind("internal:", 0) == 0;
    }
    std::vector<std::string> taken;
};

TEST_F(BrowserTest, AnAddressReachesTheOpenerAsOneArgumentUninterpreted)
{
    // The address holds a space, both kinds of quote, a pipe and two command substitutions. A
    // shell that expanded either substitution would create the file pwned, so the file's absence
    // shows that none did.
    const std::string pwned = temp_.native("pwned");
    const std::string address = "https://example.org/a b?x=1&y=$(touch " + pwned + ");`touch " + pwned + "`|\"'";
    String text;
    text.assignUtf8(address.c_str());
    EXPECT_EQ(GHTMLBrowser::instance(), browser_);
    ASSERT_TRUE(browser_->openURL(text));
    // The opener runs as a process of its own, so its record is waited for. The check for pwned
    // comes after that wait, when a shell on the way to the opener would already have run the
    // commands.
    const auto recorded = starts(1);
    ASSERT_EQ(recorded.size(), 1u);
    // One element in the inner list means one argument: the space in "a b" did not split the
    // address.
    EXPECT_EQ(recorded[0], std::vector<std::string>{address});
    EXPECT_FALSE(std::filesystem::exists(pwned)) << "no shell read the address";
    // An empty address is refused with false.
    EXPECT_FALSE(browser_->openURL(ConstString("")));
}

TEST_F(BrowserTest, ADelegateTakesTheAddressesItHandles)
{
    InternalLinks links;
    browser_->setDelegate(&links);
    // The result is true both for an address the delegate claims and for one that goes on to the
    // opener, so only the record tells the two apart.
    EXPECT_TRUE(browser_->openURL(ConstString("internal:mixer")));
    EXPECT_TRUE(browser_->openURL(ConstString("https://example.org")));
    // The delegate is a local of this test while browser_ lives until the fixture is destroyed, so
    // it is taken out again here.
    browser_->setDelegate(nullptr);
    EXPECT_EQ(links.taken, (std::vector<std::string>{"internal:mixer", "https://example.org"}));
    const auto recorded = starts(1);
    ASSERT_EQ(recorded.size(), 1u) << "only the address the delegate left was opened";
    EXPECT_EQ(recorded[0], std::vector<std::string>{"https://example.org"});
}

TEST_F(BrowserTest, MailAddressesCarryTheSubjectAndBody)
{
    // A null and an empty field alike leave their parameter out. The first parameter present
    // follows "?" and the next one "&", so a body alone gives "?body=B". "mailto:" is put in front
    // only where the address does not already start with it.
    const struct
    {
        const char16_t* address;
        const char16_t* subject;
        const char16_t* body;
        std::string mail;
    } cases[] = {
        {u"someone", nullptr, nullptr, "mailto:someone"},
        {u"someone", u"S", u"B", "mailto:someone?subject=S&body=B"},
        {u"someone", nullptr, u"B", "mailto:someone?body=B"},
        {u"someone", u"S", nullptr, "mailto:someone?subject=S"},
        {u"mailto:x", u"", u"", "mailto:x"},
        // The fields are percent-encoded as UTF-8; the address stays as given.
        {u"mailto:a.b@example.org", u"Hi&body=gone", u"B", "mailto:a.b@example.org?subject=Hi%26body%3Dgone&body=B"},
        {u"someone", u"a b?c#d%e", u"line 1\r\nline 2",
         "mailto:someone?subject=a%20b%3Fc%23d%25e&body=line%201%0D%0Aline%202"},
        {u"someone", u"M\u00FCller-2_0.1~", nullptr, "mailto:someone?subject=M%C3%BCller-2_0.1~"},
    };
    // mailAddress() is static and only builds the text, so the whole table is checked without
    // starting the opener.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GHTMLBrowser::mailAddress(ConstString(c.address), c.subject, c.body).text8()), c.mail);
    // The same fields now go through the opener, and arrive as one argument although the address
    // holds "?" and "&". An empty address returns false and adds no record.
    ASSERT_TRUE(browser_->sendMail(ConstString("someone"), u"S", u"B"));
    EXPECT_FALSE(browser_->sendMail(ConstString("")));
    const auto recorded = starts(1);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], std::vector<std::string>{"mailto:someone?subject=S&body=B"});
}

TEST_F(BrowserTest, ALocalFileOpensAtItsAnchorAndAMissingOneIsReported)
{
    temp_.makeFolder("help");
    temp_.write("help/mixer.htm", "<html></html>");
    const std::string page = temp_.native("help/mixer.htm");
    String path;
    path.assignUtf8(page.c_str());
    ASSERT_TRUE(browser_->openFile(path, "faders"));
    const auto recorded = starts(1);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], std::vector<std::string>{"file://" + page + "#faders"});

    String missing;
    missing.assignUtf8(temp_.native("help/none.htm").c_str());
    // The key is queued before the call because openFile() shows its alert for the missing file
    // and returns only once that is closed. Pressed afterwards, the key would come too late.
    pressKey(shelltest::kVkReturn);
    EXPECT_FALSE(browser_->openFile(missing));
    EXPECT_FALSE(display().hasPendingEvents()) << "the alert's run took the key that closed it";
    EXPECT_FALSE(UDesktop::instance()->findWindowByType(2)) << "the alert was shown and closed";
}

// The path goes into the address percent-encoded as UTF-8: a space, "#", "%", "?" or a letter
// beyond ASCII in it would otherwise end the path or name another file.
TEST_F(BrowserTest, ALocalFilesPathIsPercentEncodedInItsAddress)
{
    // The root is copied into the expected addresses as it stands. The test therefore stops here
    // if the root holds anything but letters, digits, "-", ".", "_", "~" and "/", the characters
    // that stay unencoded.
    const std::string root = temp_.native();
    ASSERT_EQ(root.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/"),
              std::string::npos)
        << "the test folder's own path needs no encoding";
    // Each byte that needs encoding becomes "%" and two hex digits. The letter written as the
    // bytes C3 BC therefore gives "%C3%BC", and the "%" of "100%" becomes "%25" so that it is not
    // read as the start of an escape.
    const struct
    {
        std::string folder;
        std::string encoded;
    } cases[] = {
        {"two words", "two%20words"},
        {"no#1", "no%231"},
        {"100%", "100%25"},
        {"what?", "what%3F"},
        {"M\xC3\xBCller", "M%C3%BCller"},
        {"plain-name_1.0~", "plain-name_1.0~"},
    };
    std::vector<std::vector<std::string>> expected;
    for (const auto& c : cases) {
        temp_.makeFolder(c.folder);
        temp_.write(c.folder + "/page.htm", "<html></html>");
        String path;
        path.assignUtf8(temp_.native(c.folder + "/page.htm").c_str());
        ASSERT_TRUE(browser_->openFile(path, "faders")) << c.folder;
        expected.push_back({"file://" + root + "/" + c.encoded + "/page.htm#faders"});
    }
    // The openers of the loop may finish in any order and starts() returns their records sorted,
    // so the expected list has to be sorted the same way before the two are compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(starts(expected.size()), expected);
}

TEST_F(BrowserTest, PostedRequestsOpenAtTheNextDeliveryPass)
{
    // Three requests are queued for the same receiver. The last has an empty address and is
    // expected to leave no record, so two starts are looked for below.
    GHTMLBrowser::postOpenURL(static_cast<CmObject*>(browser_), ConstString("https://example.org/posted"));
    GHTMLBrowser::postMailTo(static_cast<CmObject*>(browser_), ConstString("someone"));
    GHTMLBrowser::postOpenURL(static_cast<CmObject*>(browser_), ConstString(""));
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    // Posting only queues: the request is still waiting here, and the opener is started from
    // within deliverPostedMessages().
    EXPECT_TRUE(messenger->hasMessages(static_cast<CmObject*>(browser_), "openURL"));
    messenger->deliverPostedMessages();
    const auto recorded = starts(2);
    ASSERT_EQ(recorded.size(), 2u);
    // The indexes follow from the sorting in starts(), not from the order of posting: "https"
    // sorts before "mailto".
    EXPECT_EQ(recorded[0], std::vector<std::string>{"https://example.org/posted"});
    EXPECT_EQ(recorded[1], std::vector<std::string>{"mailto:someone"});

    // The result of notify() tells whether the message was the browser's own. An unknown id gives
    // 0, while "openURL" without an address still gives 1 although there is nothing to open.
    FMessage other("Something");
    EXPECT_EQ(browser_->notify(&other), 0);
    FMessage empty("openURL");
    EXPECT_EQ(browser_->notify(&empty), 1);
}

TEST_F(BrowserTest, ALinkViewPostsItsLinkWhenClicked)
{
    // The prefix "mailto:" is compared with its case. In lower case it is cut off and the rest is
    // posted as "mailTo"; "Mailto:x" goes out whole as an ordinary "openURL".
    const struct
    {
        const char* link;
        const char* posted; // null: no request
        const char* address;
    } cases[] = {
        {"mailto:x@example.org", "mailTo", "x@example.org"},
        {"Mailto:x", "openURL", "Mailto:x"},
        {"https://example.org", "openURL", "https://example.org"},
        {"", nullptr, nullptr},
    };
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    std::vector<std::vector<std::string>> expected;
    for (const auto& c : cases) {
        auto view = IPtr<ULinkView>::adopt(new ULinkView(URect(0, 0, 80, 16), ConstString(c.link)));
        String tooltip;
        view->getTooltip(tooltip, UPoint(0, 0));
        // The tooltip shows the link as it was given, with the "mailto:" that the posted request
        // leaves out.
        EXPECT_EQ(std::string(tooltip.text8()), c.link);
        const bool handled = view->mouseDown(UPoint(4, 4));
        EXPECT_EQ(handled, c.posted != nullptr) << c.link;
        // A view without a link does not handle the click, and nothing may be waiting for the
        // browser. This relies on the earlier rows having had their messages delivered.
        if (!c.posted) {
            EXPECT_FALSE(messenger->hasMessages(static_cast<CmObject*>(browser_))) << c.link;
            continue;
        }
        EXPECT_TRUE(messenger->hasMessages(static_cast<CmObject*>(browser_), c.posted)) << c.link;
        messenger->deliverPostedMessages();
        const std::string opened = std::string(c.posted) == "mailTo" ? std::string("mailto:") + c.address : c.address;
        // The record file grows over the whole test, so each row is compared with all the
        // addresses opened up to then, not just its own.
        expected.push_back({opened});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(starts(expected.size()), expected) << c.link;
    }
    auto view = IPtr<ULinkView>::adopt(new ULinkView(URect(0, 0, 80, 16), ConstString("https://a.example")));
    // The click has to use the text set last, not the one given to the constructor.
    view->setLinkText(ConstString("https://b.example"));
    EXPECT_EQ(std::string(String(view->getLinkText()).text8()), "https://b.example");
    EXPECT_TRUE(view->mouseDown(UPoint(1, 1)));
    messenger->deliverPostedMessages();
    expected.push_back({"https://b.example"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(starts(expected.size()), expected);
}

} // namespace
} // namespace vorn
