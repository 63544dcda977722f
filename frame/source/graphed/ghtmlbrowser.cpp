// GHTMLBrowser and ULinkView: opening web and mail addresses through the system, deferred
// through posted messages.
#include "graphed/ghtmlbrowser.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fregistry.h"

namespace vorn {

namespace {

GHTMLBrowser* gBrowser = nullptr;

// The part after the last '.', or the whole text without one.
String lastDottedPart(const String& text)
{
    const int32_t dot = text.findPrevChar16(-1, u'.');
    String part;
    if (dot < 0)
        return text;
    text.extract(part, dot + 1);
    return part;
}

} // namespace

bool isUrlText(const ConstString& text)
{
    String whole(text);
    const int32_t colon = whole.findNextChar16(0, u':');
    const int32_t slash = whole.findNextChar16(0, u'/');
    if (colon <= 0 || slash < 0)
        return false;
    String rest;
    if (!whole.extract(rest, slash + 2) || rest.isEmpty())
        return false;
    return !lastDottedPart(rest).isEmpty();
}

bool isMailAddress(const ConstString& text)
{
    String whole(text);
    const int32_t at = whole.findNextChar16(0, u'@');
    if (at <= 0)
        return false;
    String host;
    if (!whole.extract(host, at + 1) || host.isEmpty())
        return false;
    return !lastDottedPart(host).isEmpty();
}

String buildMailAddress(const ConstString& address, const ConstString& subject, const ConstString& body)
{
    String mail;
    String given(address);
    if (given.findNext(0, ConstString("mailto:")) < 0)
        mail.append8("mailto:");
    mail.append(given);
    if (!subject.isEmpty() || !body.isEmpty())
        mail.append8("?");
    if (!subject.isEmpty()) {
        mail.append8("subject=");
        mail.append(subject);
    }
    if (!subject.isEmpty() && !body.isEmpty())
        mail.append8("&");
    if (!body.isEmpty()) {
        mail.append8("body=");
        mail.append(body);
    }
    return mail;
}

// ---- GHTMLBrowser ----

GHTMLBrowser* GHTMLBrowser::get() { return gBrowser; }

GHTMLBrowser::GHTMLBrowser(int32_t kind) : kind_(kind)
{
    if (kind < 1 || kind > 3) {
        FPath key(ConstString(u"Software\\Classes\\HtmlDefBrowser\\shell\\open\\command\\"), kFile);
        String value;
        if (FRegistry::getString(FRegistry::kLocalMachine, key, value) && value.length() > 3)
            command_ = String(value, value.length() - 3);
    }
    gBrowser = this;
}

GHTMLBrowser::~GHTMLBrowser()
{
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    if (gBrowser == this)
        gBrowser = nullptr;
}

bool GHTMLBrowser::shellOpen(const ConstString& program, const ConstString& target)
{
    FNFileSystem& files = FNFileSystem::instance();
    if (program.isEmpty())
        return files.openDocument(target);
    IPtr<FNPath> application = IPtr<FNPath>::adopt(new FNPath(program, kFile));
    IPtr<FNPath> address = IPtr<FNPath>::adopt(new FNPath(target, kFile));
    return files.openWithApplication(application, address);
}

bool GHTMLBrowser::openUrl(const ConstString& address)
{
    return shellOpen(command_, address);
}

bool GHTMLBrowser::openMail(const ConstString& address, const ConstString& subject, const ConstString& body)
{
    return shellOpen(ConstString(), buildMailAddress(address, subject, body));
}

int64_t GHTMLBrowser::notify(FMessage* message)
{
    if (!message)
        return 0;
    const bool url = message->isId("openURL");
    if (!url && !message->isId("mailTo"))
        return 0;
    const char16_t* address = message->getString16("address");
    if (address && *address) {
        if (url)
            openUrl(ConstString(address));
        else
            openMail(ConstString(address), ConstString(), ConstString());
    }
    return 1;
}

void postOpenUrl(GHTMLBrowser* browser, const ConstString& address)
{
    FMessenger* messenger = FMessenger::instance();
    if (!browser || !messenger)
        return;
    auto* message = new FMessage("openURL");
    message->setString("address", String(address).text16());
    messenger->postMessage(browser, message);
}

void postMailTo(GHTMLBrowser* browser, const ConstString& address)
{
    FMessenger* messenger = FMessenger::instance();
    if (!browser || !messenger)
        return;
    auto* message = new FMessage("mailTo");
    message->setString("address", String(address).text16());
    messenger->postMessage(browser, message);
}

// ---- ULinkView ----

ULinkView::ULinkView(const URect& frame, const ConstString& link) : UView(frame, ConstString("ULinkView"))
{
    setLink(link);
}

void ULinkView::setLink(const ConstString& link)
{
    link_ = link;
    setTooltip(link);
}

bool ULinkView::mouseDown(const UPoint& point)
{
    GHTMLBrowser* browser = GHTMLBrowser::get();
    if (!browser || link_.isEmpty())
        return UView::mouseDown(point);
    if (link_.compareN(ConstString("mailto:"), 7) == 0 && link_.length() >= 7) {
        String rest;
        link_.extract(rest, 7);
        postMailTo(browser, rest);
    } else {
        postOpenUrl(browser, link_);
    }
    return true;
}

} // namespace vorn
