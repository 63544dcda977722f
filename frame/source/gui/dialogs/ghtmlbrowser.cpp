// GHTMLBrowser: addresses, mail addresses and local files through the desktop's opener.
#include "gui/dialogs/ghtmlbrowser.h"

#include "base/textconvert.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/shell/ualertbox.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <string>

namespace vorn {

namespace {

GHTMLBrowser* gBrowser = nullptr;

bool contains(const String& text, const char16_t* part)
{
    const char16_t* t = text.text16();
    return t && std::u16string_view(t).find(part) != std::u16string_view::npos;
}

void post(FUnknown* target, const char* id, const ConstString& address)
{
    FMessenger* messenger = FMessenger::instance();
    if (!messenger || !target)
        return;
    auto* message = new FMessage(id);
    message->setString("address", String(address).text16());
    messenger->postMessage(target, message, false, 0);
}

// The text's UTF-8 bytes.
std::string utf8Of(const ConstString& text)
{
    const String wide(text);
    const char16_t* units = wide.text16();
    const int32_t length = wide.length();
    std::string bytes;
    if (units && length > 0) {
        const int32_t needed = wideToMultiByte(kCodePageUtf8, units, length, nullptr, 0);
        bytes.resize(size_t(std::max(needed, 0)));
        if (needed > 0)
            wideToMultiByte(kCodePageUtf8, units, length, bytes.data(), needed);
    }
    return bytes;
}

// The bytes with each but the unreserved ones and "/" (when kept) as "%" and two upper-case
// hex digits.
String percentEncoded(const std::string& bytes, bool keepSlash)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~' || (keepSlash && byte == '/')) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0xF]);
        }
    }
    String text;
    text.assign8(encoded.c_str());
    return text;
}

} // namespace

GHTMLBrowser::GHTMLBrowser(int32_t mode) : mode_(mode)
{
    gBrowser = this;
}

GHTMLBrowser::~GHTMLBrowser()
{
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    if (gBrowser == this)
        gBrowser = nullptr;
}

GHTMLBrowser* GHTMLBrowser::instance()
{
    return gBrowser;
}

bool GHTMLBrowser::openURL(const ConstString& address)
{
    if (address.isEmpty())
        return false;
    if (delegate_ && delegate_->takeAddress(address))
        return true;
    return FNFileSystem::instance().openDocument(address);
}

String GHTMLBrowser::mailAddress(const ConstString& address, const char16_t* subject, const char16_t* body)
{
    String mail(address);
    if (!contains(mail, u"mailto:")) {
        String prefixed(u"mailto:");
        prefixed.append(mail);
        mail = prefixed;
    }
    const bool hasSubject = subject && *subject;
    const bool hasBody = body && *body;
    if (hasSubject || hasBody)
        mail.append16(u"?");
    // Encoded, so that a "&", "#", "%", space or line break in them stays part of the field.
    if (hasSubject) {
        mail.append16(u"subject=");
        mail.append(percentEncoded(utf8Of(ConstString(subject)), false));
    }
    if (hasBody) {
        if (hasSubject)
            mail.append16(u"&");
        mail.append16(u"body=");
        mail.append(percentEncoded(utf8Of(ConstString(body)), false));
    }
    return mail;
}

bool GHTMLBrowser::sendMail(const ConstString& address, const char16_t* subject, const char16_t* body)
{
    if (address.isEmpty())
        return false;
    return FNFileSystem::instance().openDocument(mailAddress(address, subject, body));
}

String GHTMLBrowser::encodeFilePath(const ConstString& path)
{
    return encodeNativePath(utf8Of(path));
}

String GHTMLBrowser::encodeNativePath(const std::string& bytes)
{
    return percentEncoded(bytes, true);
}

bool GHTMLBrowser::openFile(const ConstString& path, const char* anchor)
{
    IPtr<FNPath> file = IPtr<FNPath>::adopt(new FNPath(path, kFile));
    if (path.isEmpty() || !FNFileSystem::instance().exists(file.get())) {
        std::u16string message(UTranslator::translateText(
            u"The file %s could not be found.\nYou may want to check your installation..."));
        const size_t at = message.find(u"%s");
        const String shown(path);
        if (at != std::u16string::npos)
            message.replace(at, 2, shown.text16() ? shown.text16() : u"");
        showAlert(message.c_str(), kAlertWarning);
        return false;
    }
    String address(u"file://");
    // The file's own bytes, where its name holds some that the text keeps only for the system.
    char native[FNFileSystem::kNativeTextSize];
    address.append(FNFileSystem::getNativeText(*file, native) ? encodeNativePath(native) : encodeFilePath(path));
    if (anchor && *anchor) {
        address.append16(u"#");
        String mark;
        mark.assign8(anchor);
        address.append(mark);
    }
    return FNFileSystem::instance().openDocument(address);
}

int64_t GHTMLBrowser::notify(FMessage* message)
{
    if (!message)
        return 0;
    const bool web = message->isId("openURL");
    if (!web && !message->isId("mailTo"))
        return 0;
    const char16_t* address = message->getString16("address");
    if (address && *address) {
        IPtr<GHTMLBrowser> keep(this);
        if (web)
            openURL(ConstString(address));
        else
            sendMail(ConstString(address));
    }
    return 1;
}

void GHTMLBrowser::postOpenURL(FUnknown* target, const ConstString& address)
{
    post(target, "openURL", address);
}

void GHTMLBrowser::postMailTo(FUnknown* target, const ConstString& address)
{
    post(target, "mailTo", address);
}

} // namespace vorn
