// GHTMLBrowser: opens web addresses in the user's web browser, mail addresses in the user's
// mail program and local HTML files at an anchor, on request by posted messages.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <string>

namespace vorn {

class FMessage;

// One instance, made by the application at start-up; GUI thread. Addresses are handed to the
// desktop's opener (xdg-open) as one argument of its argument vector, never through a shell, so
// no character of an address is interpreted.
class GHTMLBrowser : public CmObject
{
public:
    VORN_DECLARE_TYPE(GHTMLBrowser, CmObject)

    // May take address requests before the browser does.
    class IDelegate
    {
    public:
        // True when it handled the address.
        virtual bool takeAddress(const ConstString& address) = 0;

    protected:
        ~IDelegate() = default;
    };

    // The mode is kept; the system uses mode 1 (the desktop's program for web pages). The new
    // object becomes the instance.
    explicit GHTMLBrowser(int32_t mode = 1);

    // The browser; null when none exists. No reference added.
    static GHTMLBrowser* instance();

    int32_t getMode() const { return mode_; }
    // Not owned; null removes it. The delegate must outlive its use.
    void setDelegate(IDelegate* delegate) { delegate_ = delegate; }

    // The delegate's answer when it takes the address; else true when the opener could be
    // started with it. False for an empty address.
    bool openURL(const ConstString& address);
    // Opens "mailto:" (unless the address holds it already) and the address (as given), then
    // "?" with "subject=" and the subject and "&body=" and the body where given (without subject
    // "?body="), both as UTF-8 bytes with each but the unreserved ones as "%" and two upper-case
    // hex digits. False for an empty address or when the opener cannot be started.
    bool sendMail(const ConstString& address, const char16_t* subject = nullptr, const char16_t* body = nullptr);
    // The mail address sendMail opens.
    static String mailAddress(const ConstString& address, const char16_t* subject, const char16_t* body);
    // The path as a file address's path: its UTF-8 bytes, each but the unreserved ones and "/"
    // as "%" and two upper-case hex digits, so that a space, "#", "%", "?" or a letter beyond
    // ASCII stays part of the path.
    static String encodeFilePath(const ConstString& path);
    // The native path's bytes encoded as encodeFilePath encodes the UTF-8 ones.
    static String encodeNativePath(const std::string& bytes);
    // Opens the local file as a "file://" address, its path percent-encoded as UTF-8, at the
    // anchor (as given) when one is given. A missing file shows the alert "The file %s could
    // not be found.\nYou may want to check your installation..." with the path and answers false.
    // Needs no browser object: the help opens its pages through it too.
    static bool openFile(const ConstString& path, const char* anchor = nullptr);

    // "openURL" and "mailTo" with the attribute "address" open it (when not empty) and answer
    // 1; other messages 0.
    int64_t notify(FMessage* message) override;

    // Post "openURL" or "mailTo" with the address to the target for the next delivery pass
    // (no delay, no coalescing). Any thread.
    static void postOpenURL(FUnknown* target, const ConstString& address);
    static void postMailTo(FUnknown* target, const ConstString& address);

protected:
    // Cancels the messages still queued for the browser and stops being the instance.
    ~GHTMLBrowser() override;

private:
    int32_t mode_;
    IDelegate* delegate_ = nullptr;
};

} // namespace vorn
