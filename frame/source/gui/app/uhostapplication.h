// The host services that plug-in components reach through the host context: the interfaces of
// UHostApplication (name, version, folder, language, texts, splash text, commands, opening
// files, object creation) and the object that offers them.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class IPath;

// Texts of 8 bits are in the system code page. Results: kResultOk, kResultFalse (not done),
// kInvalidArgument, kNoInterface, or the command manager's answer.
class IHostApplication : public FUnknown
{
public:
    // {CC0B7716-362B-4EE5-89EE-5F415458463F}; {14129EE3-8119-48A8-83C6-B4BA6FBAE976} gives the
    // same interface.
    static const FUID& iid();
    static const FUID& iidOld();

    // Texts that stay valid until the program ends.
    virtual const char* getName() = 0;
    virtual const char* getVersion() = 0;
    virtual const char* getBuild() = 0;
    // Writes the application folder's full path, terminated, into the buffer *buffer points at,
    // which must hold 260 bytes; a path that does not fit whole gives the empty text and
    // kResultFalse. kResultOk otherwise, also for null.
    virtual tresult getApplicationFolder(char** buffer) = 0;
    // The main frame window's native handle for an application of menu mode 0, else 0.
    virtual tresult getMainWindow(uintptr_t* handle) = 0;
    // The interface language's two-letter code, terminated, into a buffer of at least 3 bytes.
    virtual tresult getLanguage(char* buffer) = 0;
    // The key's translation when it fits the buffer with its terminator, else an empty text.
    // kInvalidArgument for a null key or buffer or a size of 0.
    virtual tresult translate(const char* key, char* buffer, int32_t size) = 0;
    // Executes the command (execute) or asks whether it can be executed.
    virtual tresult runCommand(const char* category, const char* name, bool execute) = 0;
    // Posts the request to open the file (with the project folder, may be null) to the
    // application; kResultOk. Any thread.
    virtual tresult openFile(const char16_t* path, const char16_t* projectFolder) = 0;
    // Hands the value to the application's document manager as a "DocumentManagerValue"
    // message ("Value"); kResultFalse when there is none (or no value).
    virtual tresult passToDocumentManager(int64_t* value) = 0;

protected:
    ~IHostApplication() override = default;
};

class IHostOpenFile : public FUnknown
{
public:
    // {43B13CC1-1B75-4432-A09C-D9527C1DD0AC}
    static const FUID& iid();

    // On the GUI thread the document opens at once (kResultOk when it opened, else
    // kResultFalse); on any other thread the request is posted and the answer is kResultOk.
    // kResultFalse for a missing or unusable path.
    virtual tresult openFile(IPath* path, IPath* projectFolder) = 0;

protected:
    ~IHostOpenFile() override = default;
};

class IHostApplicationW : public FUnknown
{
public:
    // {97E507DA-E559-4EEA-A5AC-4042E458F2B4}
    static const FUID& iid();

    virtual const char16_t* getName() = 0;
    virtual const char16_t* getVersion() = 0;
    virtual const char16_t* getBuild() = 0;
    // The path, terminated, into the caller's buffer of 260 characters; the empty text and
    // kResultFalse when it does not fit whole.
    virtual tresult getApplicationFolder(char16_t* buffer) = 0;
    // Kept for the interface's layout; kResultOk.
    virtual tresult reserved() = 0;

protected:
    ~IHostApplicationW() override = default;
};

class IHostSplashText : public FUnknown
{
public:
    // {5A104B3A-09D3-4D46-A397-9A375775A157}
    static const FUID& iid();
    virtual tresult setSplashText(const char* text) = 0;

protected:
    ~IHostSplashText() override = default;
};

class IHostSplashTextW : public FUnknown
{
public:
    // {915B5C7B-37A2-47B6-B542-1F40FF823CF5}
    static const FUID& iid();
    virtual tresult setSplashText(const char16_t* text) = 0;

protected:
    ~IHostSplashTextW() override = default;
};

class IHostApplicationExtension : public FUnknown
{
public:
    // {44AD7BC8-24FB-43DB-BB67-59C38233492A}; the application object may offer the same
    // interface, to which the call is passed.
    static const FUID& iid();
    // The application's answer; -1 when it offers no extension.
    virtual int32_t extend(int64_t argument) = 0;

protected:
    ~IHostApplicationExtension() override = default;
};

class IHostObjectFactory : public FUnknown
{
public:
    // {EEC89683-80DB-4336-9177-273E138A763B}
    static const FUID& iid();
    // An object of the class registry with one reference for the caller: kResultOk; else
    // kResultFalse and null.
    virtual tresult createInstance(const uint8_t* classId, void** object) = 0;

protected:
    ~IHostObjectFactory() override = default;
};

// The one host object, registered with the host context at start (the init procedure
// "UHostApplication"). Counting does nothing; it lives until the program ends. The 8-bit and
// 16-bit texts are read from the application once and kept.
class UHostApplication final : public IHostApplication,
                               public IHostOpenFile,
                               public IHostSplashText,
                               public IHostSplashTextW,
                               public IHostApplicationExtension,
                               public IHostObjectFactory
{
public:
    static UHostApplication& instance();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    const char* getName() override;
    const char* getVersion() override;
    const char* getBuild() override;
    tresult getApplicationFolder(char** buffer) override;
    tresult getMainWindow(uintptr_t* handle) override;
    tresult getLanguage(char* buffer) override;
    tresult translate(const char* key, char* buffer, int32_t size) override;
    tresult runCommand(const char* category, const char* name, bool execute) override;
    tresult openFile(const char16_t* path, const char16_t* projectFolder) override;
    tresult passToDocumentManager(int64_t* value) override;

    tresult openFile(IPath* path, IPath* projectFolder) override;

    tresult setSplashText(const char* text) override;
    tresult setSplashText(const char16_t* text) override;
    int32_t extend(int64_t argument) override;
    tresult createInstance(const uint8_t* classId, void** object) override;

    // Posts "ServiceAction" ("Command" "OpenFile", "Path", and "ProjectDir" when given) to the
    // application object. Any thread.
    static void postOpenFile(const char16_t* path, const char16_t* projectFolder);
    // Adds the host object to the host context, once; true. The init procedure
    // "UHostApplication" runs it at start, before any component is loaded.
    static bool registerWithHostContext();
    // Forgets the kept texts, so that the next request reads them from the application again.
    static void resetTexts();

    IHostApplicationW* getWideInterface() { return &wide_; }

private:
    // The 16-bit texts, whose operations share the 8-bit ones' names.
    class WideFace final : public IHostApplicationW
    {
    public:
        explicit WideFace(UHostApplication& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        const char16_t* getName() override;
        const char16_t* getVersion() override;
        const char16_t* getBuild() override;
        tresult getApplicationFolder(char16_t* buffer) override;
        tresult reserved() override { return kResultOk; }

    private:
        UHostApplication& owner_;
    };

    UHostApplication() = default;
    ~UHostApplication() override = default;

    WideFace wide_{*this};
};

} // namespace vorn
