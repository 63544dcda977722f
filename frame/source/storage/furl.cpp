// FUrl: parsing and printing of URL text, the path parts kept in step, percent-encoding, the
// stored forms and the IUrl interface.
#include "storage/furl.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fstream.h"
#include "storage/furlhandler.h"
#include "storage/secretstore.h"

#include <algorithm>
#include <new>
#include <string>

namespace vorn {

namespace {

FUnknown* createUrl() { return static_cast<FPath*>(new (std::nothrow) FUrl); }

// The text as UTF-16 units, whatever width (or view) it is held in.
std::u16string unitsOf(const ConstString& text)
{
    const String copy(text);
    const char16_t* units = copy.text16();
    return std::u16string(units, size_t(std::char_traits<char16_t>::length(units)));
}

std::u16string decimal(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void assignUnits(String& target, const std::u16string& units)
{
    target.assign16(units.c_str(), int32_t(units.size()));
}

std::u16string stripped(const std::u16string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isWhiteSpaceUnit(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpaceUnit(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A 16-bit or 8-bit text (may be null) as a stripped string.
void assignStripped16(String& target, const char16_t* text)
{
    assignUnits(target, stripped(text ? std::u16string(text) : std::u16string()));
}

void assign8(String& target, const char* text)
{
    target.assign8(text ? text : "");
    target.toWideString();
}

void assignStripped8(String& target, const char* text)
{
    assign8(target, text);
    target.trim();
}

std::string utf8Of(const ConstString& text)
{
    const std::u16string units = unitsOf(text);
    if (units.empty())
        return {};
    const int32_t n = int32_t(units.size());
    const int32_t size = wideToMultiByte(kCodePageUtf8, units.data(), n, nullptr, 0);
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        wideToMultiByte(kCodePageUtf8, units.data(), n, bytes.data(), size);
    return bytes;
}

void assignUtf8Bytes(String& target, const std::string& bytes) { target.assignUtf8(bytes.c_str()); }

bool keepsUnencoded(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '&' || c == '+'
           || c == '-' || c == '.' || c == '/' || c == '=' || c == '?' || c == '_' || c == '~';
}

// The password's stored form, protected by the secret store; empty when it cannot be protected,
// so that a password never reaches a file in the clear.
String storedPassword(const FString& password)
{
    String result;
    std::string protectedText;
    if (!password.isEmpty() && SecretStore::protect(utf8Of(password), protectedText))
        result.assign8(protectedText.c_str());
    return result;
}

// A protected password that cannot be opened (another user's key, a changed text) gives an empty
// password; a plain one from an older file is taken as it is.
void revealInto(FString& password, const String& stored)
{
    const std::string text = utf8Of(stored);
    if (SecretStore::isProtected(text)) {
        std::string secret;
        SecretStore::reveal(text, secret);
        assignUtf8Bytes(password, secret);
        return;
    }
    password.assign(stored);
    password.toWideString();
}

bool sameText(const FString& a, const FString& b)
{
    return unitsOf(a) == unitsOf(b);
}

} // namespace

MetaClass FUrl::metaClass("FUrl", &createUrl, nullptr, &FPath::metaClass, 1);
MetaClass FUrl::identityClass(nullptr, &FUrl::createIdentity, IUrl::iid().data(), nullptr);

const FUID& IUrl::iid()
{
    static const FUID id = FUID::fromInts(0xF9B5EF29, 0x21924B75, 0xAC5C3C6B, 0xB33C54A7);
    return id;
}

FUnknown* FUrl::createIdentity()
{
    FUrl* url = new (std::nothrow) FUrl;
    return url ? static_cast<IUrl*>(url) : nullptr;
}

FUrl::FUrl(const char* protocol, const char* host, uint16_t port, const char16_t* file, const char16_t* user,
           const char16_t* password)
    : port_(port)
{
    assign8(protocol_, protocol);
    assignStripped8(host_, host);
    assignStripped16(file_, file);
    assignUnits(user_, user ? std::u16string(user) : std::u16string());
    assignUnits(password_, password ? std::u16string(password) : std::u16string());
    updatePathParts();
}

FUrl::FUrl(const char* protocol, const char* host, const char16_t* file)
{
    assign8(protocol_, protocol);
    assignStripped8(host_, host);
    assignStripped16(file_, file);
    applyDefaultPort();
    updatePathParts();
}

FUrl::FUrl(const ConstString& text) { setUrl(text); }

FUrl::FUrl(const FUrl& other) : FPath(other), IUrl()
{
    assignParts(other);
    kind_ = other.kind_;
    if (other.handler_)
        findHandler();
}

FUrl& FUrl::operator=(const FUrl& other)
{
    if (this == &other)
        return *this;
    folder_.assign(other.folder_);
    name_.assign(other.name_);
    assignParts(other);
    releaseHandler();
    if (other.handler_)
        findHandler();
    return *this;
}

FUrl::~FUrl() { releaseHandler(); }

void FUrl::assignParts(const FUrl& other)
{
    protocol_.assign(other.protocol_);
    host_.assign(other.host_);
    port_ = other.port_;
    file_.assign(other.file_);
    user_.assign(other.user_);
    password_.assign(other.password_);
}

void FUrl::releaseHandler()
{
    if (handler_) {
        FUrlHandler* held = handler_;
        handler_ = nullptr;
        held->release();
    }
}

tresult FUrl::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IUrl::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IUrl*>(this);
        return kResultOk;
    }
    return FPath::queryInterface(iid, obj);
}

bool FUrl::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FUrl", true))
        return false;
    const FUrl& url = *static_cast<const FUrl*>(other);
    return port_ == url.port_ && sameText(protocol_, url.protocol_) && sameText(host_, url.host_)
           && sameText(file_, url.file_) && sameText(user_, url.user_) && sameText(password_, url.password_);
}

bool FUrl::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    String password;
    bool ok = readArchivedString(streamer, protocol_) && readArchivedString(streamer, host_)
              && streamer.readInt16u(port_) && readArchivedString(streamer, file_);
    if (ok && archive.getVersion() >= 1)
        ok = readArchivedString(streamer, user_) && readArchivedString(streamer, password);
    for (FString* part : {&protocol_, &host_, &file_, &user_})
        part->toWideString();
    if (ok)
        revealInto(password_, password);
    updatePathParts();
    return ok;
}

bool FUrl::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return writeArchivedString(streamer, protocol_) && writeArchivedString(streamer, host_)
           && streamer.writeInt16u(port_) && writeArchivedString(streamer, file_)
           && writeArchivedString(streamer, user_) && writeArchivedString(streamer, storedPassword(password_));
}

bool FUrl::store(FAttributes& attributes) const
{
    attributes.setString("Protocol", protocol_, true);
    attributes.setString("Host", host_, true);
    attributes.setInt("Port", port_);
    if (!file_.isEmpty())
        attributes.setString("File", file_, true);
    if (!user_.isEmpty())
        attributes.setString("User", user_, true);
    if (const String password = storedPassword(password_); !password.isEmpty())
        attributes.setString("Password", password, true);
    return true;
}

bool FUrl::restore(const FAttributes& attributes)
{
    auto readText = [&](const char* key, FString& part) {
        String text;
        if (!attributes.getString(key, text))
            text.assign16(u"");
        part.assign(text);
        part.toWideString();
    };
    readText("Protocol", protocol_);
    readText("Host", host_);
    uint16_t port = 0;
    if (attributes.getUInt16("Port", port))
        port_ = port;
    readText("File", file_);
    readText("User", user_);
    String password;
    if (!attributes.getString("Password", password))
        password.assign16(u"");
    revealInto(password_, password);
    updatePathParts();
    return true;
}

void FUrl::setName(const ConstString& name)
{
    String encoded(name);
    encodeText(encoded);
    name_.assign(encoded);
}

void FUrl::descend(const ConstString& newName, uint16_t newKind)
{
    std::u16string file = unitsOf(file_);
    if (!file.empty() && file.back() != u'/')
        file.push_back(u'/');
    String encoded(newName);
    encodeText(encoded);
    file += unitsOf(encoded);
    if (newKind == kFolder)
        file.push_back(u'/');
    assignUnits(file_, file);
    updatePathParts();
}

bool FUrl::ascend()
{
    std::u16string file = unitsOf(file_);
    if (file.empty())
        return false;
    if (file.back() == u'/')
        file.pop_back();
    const size_t slash = file.rfind(u'/');
    file = slash == std::u16string::npos ? std::u16string() : file.substr(0, slash + 1);
    assignUnits(file_, file);
    updatePathParts();
    return true;
}

void FUrl::getFullPath(String& fullPath) const
{
    std::u16string text = unitsOf(protocol_);
    text += u"://";
    if (sameText(protocol_, FString(u"file"))) {
        text += unitsOf(file_);
    } else {
        text += unitsOf(host_);
        if (port_ != 0)
            text += u":" + decimal(port_);
        if (!file_.isEmpty())
            text += u"/" + unitsOf(file_);
        else if (!host_.isEmpty())
            text += u"/";
    }
    assignUnits(fullPath, text);
}

void FUrl::setUrl(const ConstString& source)
{
    std::u16string text = stripped(unitsOf(source));
    const size_t schemeEnd = text.find(u"://");
    if (schemeEnd != std::u16string::npos) {
        assignUnits(protocol_, text.substr(0, schemeEnd));
        text = text.substr(schemeEnd + 3);
    }
    if (sameText(protocol_, FString(u"file"))) {
        // The path parts follow here too, so that name and extension never describe an
        // earlier value of the URL.
        assignUnits(file_, text);
        updatePathParts();
        return;
    }
    const size_t slash = text.find(u'/');
    if (slash != std::u16string::npos) {
        assignUnits(file_, text.substr(slash + 1));
        text = text.substr(0, slash);
    }
    const size_t at = text.find(u'@');
    if (at != std::u16string::npos) {
        const std::u16string userInfo = text.substr(0, at);
        text = text.substr(at + 1);
        const size_t colon = userInfo.find(u':');
        if (colon != std::u16string::npos) {
            assignUnits(user_, userInfo.substr(0, colon));
            assignUnits(password_, userInfo.substr(colon + 1));
        }
    }
    const size_t colon = text.find(u':');
    if (colon != std::u16string::npos) {
        size_t i = colon + 1;
        while (i < text.size() && !(text[i] >= u'0' && text[i] <= u'9'))
            ++i;
        uint32_t port = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            port = (port * 10 + uint32_t(text[i] - u'0')) & 0xFFFF;
        port_ = uint16_t(port);
        text = text.substr(0, colon);
    }
    assignUnits(host_, text);
    if (colon == std::u16string::npos)
        applyDefaultPort();
    updatePathParts();
}

void FUrl::setFile(const ConstString& file, bool encode)
{
    String text(file);
    if (encode)
        encodeText(text);
    file_.assign(text);
    file_.toWideString();
    updatePathParts();
}

bool FUrl::findHandler()
{
    if (handler_)
        return true;
    for (int32_t i = 0; UrlMetaHandler* entry = urlHandlerEntryAt(i); ++i) {
        if (!sameText(entry->getScheme(), protocol_) || !entry->getCreateFunction())
            continue;
        handler_ = entry->getCreateFunction()(*this);
        if (handler_)
            return true;
    }
    return false;
}

FUrlHandler* FUrl::getHandler() { return findHandler() ? handler_ : nullptr; }

bool FUrl::applyDefaultPort()
{
    for (int32_t i = 0; UrlMetaHandler* entry = urlHandlerEntryAt(i); ++i) {
        if (sameText(entry->getScheme(), protocol_)) {
            port_ = uint16_t(entry->getDefaultPort());
            return true;
        }
    }
    return false;
}

void FUrl::updatePathParts()
{
    const bool isFileScheme = sameText(protocol_, FString(u"file"));
    std::u16string folder = unitsOf(protocol_) + u"://";
    std::u16string name;
    kind_ = kFolder;
    if (!isFileScheme) {
        folder += unitsOf(host_);
        if (port_ != 0)
            folder += u":" + decimal(port_);
        if (file_.isEmpty()) {
            assignUnits(folder_, folder);
            name_.assign16(u"");
            return;
        }
    }
    name = unitsOf(file_);
    if (!name.empty() && name.back() == u'/')
        name.pop_back();
    else
        kind_ = kFile;
    const size_t slash = name.rfind(u'/');
    if (slash != std::u16string::npos) {
        if (!isFileScheme)
            folder += u"/";
        folder += name.substr(0, slash);
        name = name.substr(slash + 1);
    }
    assignUnits(folder_, folder);
    assignUnits(name_, name);
}

std::string FUrl::encodeBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (keepsUnencoded(b)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        }
    }
    return out;
}

void FUrl::encodeText(String& text)
{
    assignUtf8Bytes(text, encodeBytes(utf8Of(text)));
    text.trim();
}

void FUrl::decodeText(String& text)
{
    std::string bytes = utf8Of(text);
    // A zero byte would end the text early (and cut a file name short): such escapes stay.
    for (size_t p = bytes.find('%'); p != std::string::npos; p = bytes.find('%', p + 1)) {
        if (p + 2 >= bytes.size())
            break;
        // A character that is no hexadecimal digit counts as 0.
        const int value = std::max(0, hexDigitValue(bytes[p + 1])) * 16 + std::max(0, hexDigitValue(bytes[p + 2]));
        if (value == 0)
            continue;
        bytes.replace(p, 3, 1, char(value));
    }
    assignUtf8Bytes(text, bytes);
}

tresult FUrl::setUrl(const char16_t* text)
{
    setUrl(ConstString(text));
    return kResultOk;
}

tresult FUrl::getUrl(char16_t* buffer)
{
    if (!buffer)
        return kInvalidArgument;
    String full;
    getFullPath(full);
    const std::u16string text = unitsOf(full);
    const size_t n = std::min(text.size(), size_t(kUrlBufferSize - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return kResultOk;
}

tresult FUrl::setParts(const char* protocol, const char* host, int32_t port, const char16_t* file)
{
    assign8(protocol_, protocol);
    assignStripped8(host_, host);
    port_ = uint16_t(uint32_t(port) & 0xFFFF);
    assignStripped16(file_, file);
    user_.assign16(u"");
    password_.assign16(u"");
    updatePathParts();
    return kResultOk;
}

tresult FUrl::openStream(IBStream** stream)
{
    if (!stream)
        return kInvalidArgument;
    *stream = nullptr;
    FUrlHandler* handler = getHandler();
    if (!handler || !handler->open())
        return kResultFalse;
    if (FStream* opened = handler->getStream())
        *stream = opened->getIBStream();
    return kResultOk;
}

} // namespace vorn
