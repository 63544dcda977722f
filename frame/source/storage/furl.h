// FUrl, the path object that names a resource by URL (scheme, host, port, file, user and
// password), and IUrl, its interface for modules and plug-ins.
#pragma once

#include "base/fstring.h"
#include "storage/fpath.h"

#include <cstdint>
#include <string>

namespace vorn {

class FUrlHandler;
class IBStream;

// The URL interface offered to modules. Answers 0 for success, 1 for failure and
// kInvalidArgument for a null buffer or out pointer.
class IUrl : public FUnknown
{
public:
    // {F9B5EF29-2192-4B75-AC5C-3C6BB33C54A7}; also the class id that creates an FUrl.
    static const FUID& iid();

    // The capacity getUrl expects of its buffer, terminator included.
    static constexpr int32_t kUrlBufferSize = 1024;

    virtual tresult setUrl(const char16_t* text) = 0;
    // Writes at most kUrlBufferSize - 1 characters and a terminator.
    virtual tresult getUrl(char16_t* buffer) = 0;
    // Replaces every part; user and password become empty, the port keeps its low 16 bits.
    virtual tresult setParts(const char* protocol, const char* host, int32_t port, const char16_t* file) = 0;
    // The handler's stream in *stream (null when it holds none), without a reference for the
    // caller: the handler keeps owning it. 1 when no handler serves the URL or opening fails.
    virtual tresult openStream(IBStream** stream) = 0;
};

// The URL parts are the primary data; the inherited folder and name parts follow them so that
// name, extension and file type work on URLs. Schemes compare case-sensitively. A URL finds its
// handler in the registry on first need and owns it. Not synchronised: one thread at a time.
class FUrl : public FPath, public IUrl
{
public:
    VORN_DECLARE_CMCLASS(FUrl, FPath)

    // The nameless record under IUrl's id that creates an FUrl and answers its IUrl.
    static MetaClass identityClass;

    FUrl() = default;
    // Host and file are stripped of white space at both ends; no default port is filled in.
    // Any text may be null for empty.
    FUrl(const char* protocol, const char* host, uint16_t port, const char16_t* file, const char16_t* user,
         const char16_t* password);
    // Port 0 and empty user and password, then the scheme's default port from the registry.
    FUrl(const char* protocol, const char* host, const char16_t* file);
    // The text parsed by setUrl.
    explicit FUrl(const ConstString& text);
    // A source that had found a handler gives the copy one of its own.
    FUrl(const FUrl& other);
    FUrl& operator=(const FUrl& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FPath::addRef(); }
    uint32_t release() override { return FPath::release(); }

    // True for another FUrl with the same six parts (texts compared case-sensitively).
    bool isEqual(const CmObject* other) const override;
    // Protocol, host, port (16-bit), file, user, password (obscured); readers of class version 0
    // stop after the file. False when a string cannot be read or written.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Protocol", "Host", "Port", and "File", "User", "Password" (obscured) when not empty.
    // Restoring keeps the port when "Port" is missing and accepts a plain password; true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new FUrl(*this); }

    // Stores the percent-encoded name as the name part only; the URL parts stay.
    void setName(const ConstString& name) override;
    // Appends the percent-encoded name as one more level of the file part ("/" after it for a
    // folder).
    void descend(const ConstString& newName, uint16_t newKind) override;
    // Cuts the last level off the file part; false when the file part is empty.
    bool ascend() override;
    bool isRoot() const override { return file_.isEmpty(); }
    // The URL text form: "file://" and the file part for "file", else protocol "://" host,
    // ":port" when not 0, and "/" with the file part (a lone "/" after a host).
    void getFullPath(String& fullPath) const override;

    // Parses URL text into the parts; never fails, missing pieces leave their parts as they were.
    void setUrl(const ConstString& text);
    // Replaces the file part, percent-encoded first when asked.
    void setFile(const ConstString& file, bool encode);
    // True when the URL has a handler, looked up in the registry when it had none.
    bool findHandler();
    // The URL's handler (owned by the URL), or null when no registry entry gives one.
    FUrlHandler* getHandler();
    // The port becomes the default port of the first registry entry for the protocol; false
    // (port unchanged) when there is none.
    bool applyDefaultPort();

    const FString& getProtocol() const { return protocol_; }
    const FString& getHost() const { return host_; }
    uint16_t getPort() const { return port_; }
    const FString& getFile() const { return file_; }
    const FString& getUser() const { return user_; }
    const FString& getPassword() const { return password_; }

    // Percent-encoding of the UTF-8 bytes: letters, digits and "&+-./=?_~" stay, every other
    // byte becomes "%" and two lowercase hex digits.
    static void encodeText(String& text);
    // The same encoding of the bytes themselves, which need not be UTF-8 (a native name).
    static std::string encodeBytes(const std::string& bytes);
    // Percent-decoding; an invalid hex digit counts as 0. A "%" without two characters after it,
    // or one that would give a zero byte, stays as it is.
    static void decodeText(String& text);

    // Releases the handler; URLs are also used as plain values (locals, members).
    ~FUrl() override;

    // IUrl; the interface shares the URL's reference count.
    tresult setUrl(const char16_t* text) override;
    tresult getUrl(char16_t* buffer) override;
    tresult setParts(const char* protocol, const char* host, int32_t port, const char16_t* file) override;
    tresult openStream(IBStream** stream) override;

private:
    static FUnknown* createIdentity();
    void updatePathParts();
    void releaseHandler();
    void assignParts(const FUrl& other);

    FUrlHandler* handler_ = nullptr;
    FString protocol_{u""};
    FString host_{u""};
    uint16_t port_ = 0;
    FString file_{u""};
    FString user_{u""};
    FString password_{u""};
};

} // namespace vorn
