// Tests of web and mail links: the address tests, the mail address built for the system, the
// deferred opening through the browser object, and link views posting what they show.
#include "graphed/ghtmlbrowser.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Records what would be handed to the system.
class RecordingBrowser : public GHTMLBrowser
{
public:
    // Constructing one is enough to make it the object that GHTMLBrowser::get() answers, so a test
    // needs no further registration.
    RecordingBrowser() : GHTMLBrowser(2) {}
    std::vector<std::string> opened;

protected:
    bool shellOpen(const ConstString& program, const ConstString& target) override
    {
        opened.push_back(std::string(String(program).text8()) + "|" + String(target).text8());
        return true;
    }
};

TEST(LinkTexts, WebAndMailAddressesAreRecognised)
{
    struct Case
    {
        const char* text;
        bool url;
        bool mail;
    };
    const Case cases[] = {
        {"https://example.org", true, false}, {"https://example.org/", true, false},
        {"example.org", false, false},        {"mailto:someone", false, false},
        {"https://", false, false},           {":/x", false, false},
        {"someone@example.org", false, true}, {"someone@host", false, true},
        {"@example.org", false, false},       {"someone@", false, false},
        {"someone@example.", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUrlText(ConstString(c.text)), c.url) << c.text;
        EXPECT_EQ(isMailAddress(ConstString(c.text)), c.mail) << c.text;
    }
}

TEST(LinkTexts, MailAddressGetsItsSchemeSubjectAndBody)
{
    struct Case
    {
        const char* address;
        const char* subject;
        const char* body;
        const char* expected;
    };
    // A scheme already there is not doubled. The first part added takes "?" and the next "&", so a
    // body without a subject comes out as "?body=Text".
    const Case cases[] = {
        {"a@b.c", "", "", "mailto:a@b.c"},
        {"mailto:a@b.c", "", "", "mailto:a@b.c"},
        {"a@b.c", "Hi", "", "mailto:a@b.c?subject=Hi"},
        {"a@b.c", "", "Text", "mailto:a@b.c?body=Text"},
        {"a@b.c", "Hi", "Text", "mailto:a@b.c?subject=Hi&body=Text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(buildMailAddress(ConstString(c.address), ConstString(c.subject), ConstString(c.body)).text8()),
                  c.expected);
}

TEST(HTMLBrowser, PostedLinksOpenWhenDelivered)
{
    IPtr<RecordingBrowser> browser = IPtr<RecordingBrowser>::adopt(new RecordingBrowser());
    ASSERT_EQ(GHTMLBrowser::get(), browser.get());
    postOpenUrl(browser, ConstString("https://example.org"));
    postMailTo(browser, ConstString("a@b.c"));
    // An empty address is dropped: three posts lead to two entries after delivery.
    postOpenUrl(browser, ConstString(""));
    EXPECT_TRUE(browser->opened.empty()) << "opening waits for the delivery";
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(browser->opened, (std::vector<std::string>{"|https://example.org", "|mailto:a@b.c"}));
    browser->setBrowserCommand(ConstString("/usr/bin/browser"));
    // Unlike the posted links, a direct call opens at once, and the command set above now stands
    // before the bar.
    EXPECT_TRUE(browser->openUrl(ConstString("https://example.org")));
    EXPECT_EQ(browser->opened.back(), "/usr/bin/browser|https://example.org");
    FMessage other("Other");
    // A message the browser does not know is answered with 0.
    EXPECT_EQ(browser->notify(&other), 0);
}

TEST(HTMLBrowser, LinkViewPostsItsLinkAndMailLinksLoseTheirScheme)
{
    IPtr<RecordingBrowser> browser = IPtr<RecordingBrowser>::adopt(new RecordingBrowser());
    struct Case
    {
        const char* link;
        const char* opened;
    };
    // The scheme reaches the system once in the first row, and the spelling in capitals comes
    // through unchanged.
    const Case cases[] = {
        {"mailto:a@b.c", "|mailto:a@b.c"},
        {"MAILTO:a@b.c", "|MAILTO:a@b.c"},
        {"https://example.org", "|https://example.org"},
    };
    for (const Case& c : cases) {
        IPtr<ULinkView> view = IPtr<ULinkView>::adopt(new ULinkView(URect(0, 0, 100, 20), ConstString(c.link)));
        String tooltip;
        view->getTooltip(tooltip, UPoint(5, 5));
        EXPECT_EQ(std::string(tooltip.text8()), c.link);
        // The press just posts the link, so the browser records it when the messenger delivers.
        ASSERT_TRUE(view->mouseDown(UPoint(5, 5)));
        FMessenger::instance()->deliverPostedMessages();
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // opened. Entries pile up over the rows, and the last one belongs to the current link.
        ASSERT_FALSE(browser->opened.empty());
        EXPECT_EQ(browser->opened.back(), c.opened) << c.link;
    }
    // This drops the test's reference. That get() then answers null shows that the views and
    // messages kept none and that the destructor clears the shared pointer.
    browser.reset();
    EXPECT_EQ(GHTMLBrowser::get(), nullptr);
}

} // namespace
} // namespace vorn
