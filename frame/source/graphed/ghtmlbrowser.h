// GHTMLBrowser, the object that hands web and mail addresses to the system's programs; ULinkView,
// a view that opens its link when clicked; and the tests for web and mail address texts.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/view/uview.h"

namespace vorn {

// True for "scheme:" with a '/' after which, two characters on, a non-empty part ends in a
// non-empty part after its last '.'.
bool isUrlText(const ConstString& text);
// True for a non-empty part, '@', and a non-empty host whose part after its last '.' is not
// empty.
bool isMailAddress(const ConstString& text);
// The "mailto:" address of openMail: "mailto:" unless present, the address, then "?subject=",
// "&" and "body=" as given.
String buildMailAddress(const ConstString& address, const ConstString& subject, const ConstString& body);

// One process-wide object while the application runs. GUI thread only.
class GHTMLBrowser : public CmObject
{
public:
    VORN_DECLARE_TYPE(GHTMLBrowser, CmObject)

    // The browser object, or null; no reference added.
    static GHTMLBrowser* get();

    // Becomes the browser object. Kinds 1 to 3 use the system's own association for web
    // addresses (the desktop's opener); any other kind reads the browser program from the
    // machine-wide registry value "Software\Classes\HtmlDefBrowser\shell\open\command\"
    // (without its last three characters).
    explicit GHTMLBrowser(int32_t kind = 1);
    GHTMLBrowser(const GHTMLBrowser&) = delete;
    GHTMLBrowser& operator=(const GHTMLBrowser&) = delete;

    int32_t getKind() const { return kind_; }
    const FString& getBrowserCommand() const { return command_; }
    void setBrowserCommand(const ConstString& command) { command_ = command; }

    // True when the system could start the program.
    bool openUrl(const ConstString& address);
    bool openMail(const ConstString& address, const ConstString& subject, const ConstString& body);

    // "openURL" and "mailTo" with "address" open it (1); anything else 0.
    int64_t notify(FMessage* message) override;

protected:
    // Cancels the messages still queued for it and stops being the browser object.
    ~GHTMLBrowser() override;

    // The platform's shell execution: opens the target with the program, or with the system's
    // association when the program is empty.
    virtual bool shellOpen(const ConstString& program, const ConstString& target);

private:
    int32_t kind_;
    FString command_;
};

// Posts "openURL" ("mailTo") with the address to the browser; nothing without a browser.
void postOpenUrl(GHTMLBrowser* browser, const ConstString& address);
void postMailTo(GHTMLBrowser* browser, const ConstString& address);

// Shows a link and opens it, deferred, when clicked; its tooltip is the link.
class ULinkView : public UView
{
public:
    VORN_DECLARE_TYPE(ULinkView, UView)

    ULinkView(const URect& frame, const ConstString& link);

    const FString& getLink() const { return link_; }
    void setLink(const ConstString& link);
    // A link beginning with "mailto:" (exactly) posts "mailTo" with the rest, any other link
    // "openURL"; without a browser or a link the ordinary view behaviour applies.
    bool mouseDown(const UPoint& point) override;

protected:
    ~ULinkView() override = default;

private:
    FString link_;
};

} // namespace vorn
