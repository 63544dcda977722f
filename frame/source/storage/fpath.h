// FPath, the path object every file operation takes (a folder part, a name, a kind and a file
// type), PathKind, the module interface IPath, the path-text ordering comparePathText, the
// spelling test isSpeltAlike and the entry-name test isPlainName.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/ffiletype.h"

#include <cstdint>

namespace vorn {

// The kind kept in every path.
enum PathKind : uint16_t
{
    kFile = 0,
    kFolder = 1,       // a folder, drive or network share
    kShortcut = 2,     // a shortcut file (".lnk") found by a native listing
    kOtherFolder = 3,  // a second folder kind accepted from storage and modules; a folder
};

// The one separator of path text; "/" is accepted on native input and converted.
constexpr char16_t kPathSeparator = u'\\';

// The path interface offered to modules. Each operation answers kResultOk unless stated; the
// buffer operations copy a terminated text into the caller's buffer of capacity characters and
// answer kInvalidArgument for a null buffer or a capacity below 1, kResultFalse when the text
// had to be cut to fit.
class IPath : public FUnknown
{
public:
    // {0AF38EA1-40F2-4B14-965B-F97CA4FF94D1}; the older id below gives the same interface.
    static const FUID& iid();
    // {ABB7F02D-FB4C-40CC-818F-7450366BE173}
    static const FUID& iidOld();

    virtual tresult getFullPath(char16_t* buffer, int32_t capacity) = 0;
    // A kind other than 1, 2 or 3 is taken as 0.
    virtual tresult setPath(const char16_t* text, int32_t kind) = 0;
    virtual tresult setName(const char16_t* name) = 0;
    virtual tresult getName(char16_t* buffer, int32_t capacity) = 0;
    virtual tresult getFolder(char16_t* buffer, int32_t capacity) = 0;
    // 0 for a file, 1 for a folder (kinds 1 and 3), 2 for a shortcut.
    virtual tresult getKind(int32_t* kind) = 0;
    virtual tresult descend(const char16_t* name, int32_t kind) = 0;
    // The result of the step is not reported.
    virtual tresult ascend() = 0;
    virtual tresult getFileType(FileTypeRecord* record) = 0;
    virtual tresult setFileType(const FileTypeRecord* record) = 0;
    virtual tresult makeUnique() = 0;
    // A new copy with one reference for the caller.
    virtual tresult clone(IPath** copy) = 0;
    virtual tresult applyTypeExtension(bool replaceExisting) = 0;
    // kResultFalse when there is no extension or it has 32 characters or more.
    virtual tresult getExtension(char16_t* buffer, int32_t capacity) = 0;
    // The name without its extension (not checked against the type).
    virtual tresult getBaseName(char16_t* buffer, int32_t capacity) = 0;
};

// A path value with a reference count; containers and streams hold it by reference. The full
// text is the folder part followed by the name ("C:\Audio\Takes\" + "take 1.wav"); a root has
// an empty name and the root in the folder part. Texts are kept 16-bit. Not synchronised: one
// thread at a time per path object.
class FPath : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FPath, CmObject)

    // Bit 0 of the flags: the entry is hidden (set by native listings).
    static constexpr uint8_t kHiddenFlag = 0x01;

    FPath() = default;
    // The text split by setPath.
    FPath(const ConstString& text, uint16_t kind);
    // Both texts taken as given.
    FPath(const ConstString& name, const ConstString& folderText, uint16_t kind);
    // Inside the parent: its folder part, and its name as one more level when it is a folder.
    FPath(const ConstString& name, const FPath& parent, uint16_t kind);
    FPath(const FPath& other);
    // Paths are also used as plain values (locals, members); counted ones are released.
    ~FPath() override = default;
    // Kind, text and file type asked of the module's path.
    explicit FPath(IPath* source);
    FPath& operator=(const FPath&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // Ordered by comparePathText of the full texts; -1 for a missing object or another class.
    int32_t compare(const CmObject* other) const override;
    bool isEqual(const CmObject* other) const override { return compare(other) == 0; }
    // h = (h * 64 + c) mod tableSize over the folder part, then the name.
    uint32_t hash(uint32_t tableSize) const override;
    // A plain path has no stored form: both answer false.
    bool readBinary(CmStreamContext& archive) override { return false; }
    bool writeBinary(CmStreamContext& archive) const override { return false; }
    CmObject* clone() const override { return new FPath(*this); }

    virtual void setName(const ConstString& name);
    virtual const String& getName() const { return name_; }
    // The extension after the last dot, checked against the file type when it has content;
    // false when there is none.
    virtual bool getExtension(String& extension) const;
    // The name without the dot and extension (found with or without the check); the whole name
    // when there is no extension.
    virtual void getBaseName(String& baseName, bool checkType) const;
    // A plain path cannot be made unique: false.
    virtual bool makeUnique() { return false; }
    virtual void setFileType(const FFileType& type) { fileType_.assign(type); }
    // A plain path does nothing.
    virtual void applyTypeExtension(bool replaceExisting) {}
    // Sets extension and Unix type of the file type to the extension in lower case, or "???".
    virtual void updateFileType(bool probeContent);
    virtual bool isFile() const { return kind_ == kFile; }
    virtual bool isFolder() const { return kind_ == kFolder || kind_ == kOtherFolder; }
    virtual bool isShortcut() const { return kind_ == kShortcut; }
    virtual bool isOtherFolder() const { return kind_ == kOtherFolder; }
    virtual bool isVisible() const { return (flags_ & kHiddenFlag) == 0; }
    // One level down: the name becomes part of the folder and newName the name; an empty folder
    // part becomes the separator. The file type and flags stay.
    virtual void descend(const ConstString& newName, uint16_t newKind);
    // One level up; the kind becomes kFolder first. False at a root, without a folder part, or
    // when the folder part holds no separator (trailing separators may already be gone then).
    virtual bool ascend();
    virtual bool isRoot() const;
    // A plain path is absolute with an empty folder part or one that starts with the separator.
    virtual bool isAbsolute() const;
    // True when the folder path contains this path (never this path itself).
    virtual bool isInside(const FPath& folderPath) const;
    virtual const String& getFolder() const { return folder_; }
    // The folder part becomes the text, with a separator appended when it lacks one.
    virtual void setFolderText(const ConstString& text);
    // Replaces the out text by the folder part followed by the name.
    virtual void getFullPath(String& fullPath) const;
    // Sets the kind and splits the text at its last separator (a root becomes a folder).
    virtual void setPath(const ConstString& text, uint16_t kind);
    virtual bool isCaseSensitive() const { return true; }
    // True for exactly one separator.
    virtual bool isRootText(const ConstString& text) const;

    // Copies name, folder part, kind, file type and flags.
    void assign(const FPath& other);
    // The file type, first filled when needed: a folder without a type name gets the translated
    // "Directory", any other path without type content is updated from its extension.
    const FFileType& getFileType();
    // The type as it is, without filling.
    const FFileType& peekFileType() const { return fileType_; }
    uint16_t getKind() const { return kind_; }
    void setKind(uint16_t kind) { kind_ = kind; }
    uint8_t getFlags() const { return flags_; }
    void setFlags(uint8_t flags) { flags_ = flags; }
    // The length of folder part plus name.
    int32_t fullLength() const { return folder_.length() + name_.length(); }

    // The module interface; it shares the path's reference count.
    IPath* getIPath() { return &face_; }

protected:
    // Takes the text, kind and file type of a path behind the path interface; the text goes
    // through this class's setPath.
    void takeFromInterface(IPath* source);
    // The extension's first index in the name (after the dot), or -1.
    int32_t extensionIndex(bool checkType) const;
    // The character at index of the full text (folder part, then name); 0 past the end.
    char16_t fullChar(int32_t index) const;

    String name_{u""};
    FFileType fileType_;
    uint8_t flags_ = 0;
    uint16_t kind_ = kFile;
    String folder_{u""};

private:
    class Face final : public IPath
    {
    public:
        explicit Face(FPath& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult getFullPath(char16_t* buffer, int32_t capacity) override;
        tresult setPath(const char16_t* text, int32_t kind) override;
        tresult setName(const char16_t* name) override;
        tresult getName(char16_t* buffer, int32_t capacity) override;
        tresult getFolder(char16_t* buffer, int32_t capacity) override;
        tresult getKind(int32_t* kind) override;
        tresult descend(const char16_t* name, int32_t kind) override;
        tresult ascend() override;
        tresult getFileType(FileTypeRecord* record) override;
        tresult setFileType(const FileTypeRecord* record) override;
        tresult makeUnique() override;
        tresult clone(IPath** copy) override;
        tresult applyTypeExtension(bool replaceExisting) override;
        tresult getExtension(char16_t* buffer, int32_t capacity) override;
        tresult getBaseName(char16_t* buffer, int32_t capacity) override;

    private:
        FPath& owner_;
    };

    Face face_{*this};
};

// Orders two texts character by character with the separator below every other character;
// the shorter of a text and its prefix is the smaller. n < 0 compares the whole texts, else at
// most n characters. Answers -1, 0 or 1; a null text is the empty text.
int32_t comparePathText(const char16_t* a, const char16_t* b, int32_t n = -1);

// Whether the two paths are spelt alike, case included: names that differ only in case are two
// entries on this system, which a native path's own comparison takes for one.
bool isSpeltAlike(const FPath& a, const FPath& b);

// Whether the name is a single entry of a folder: not empty, not "." or "..", and without a
// separator ("\" or "/") or a zero character, so that joined to a folder it names an entry
// inside it, and whole. Other control characters are taken: native names may hold them.
bool isPlainName(const ConstString& name);

// Kinds from a module: 1, 2 and 3 are kept, anything else is a file.
inline uint16_t pathKindFromModule(int32_t kind)
{
    return (kind == kFolder || kind == kShortcut || kind == kOtherFolder) ? uint16_t(kind) : uint16_t(kFile);
}

} // namespace vorn
