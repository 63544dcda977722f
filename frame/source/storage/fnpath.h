// FNPath, the native path: parsing of typed and stored path text, drive, network and POSIX
// roots, relative paths, the native text limit, legal-name repair, stored forms, standard
// folders, default paths and unique names; StandardFolder.
#pragma once

#include "storage/fpath.h"

#include <climits>
#include <cstdint>

namespace vorn {

// The standard folders a path can be placed in.
enum StandardFolder : int32_t
{
    kUserSettingsFolder = 1,
    kTempFolder = 2,
    kProgramFolder = 3,
    kSystemFolder = 4,
};

// Native path text is held in the portable form: "\" separators, with drive letters ("C:\x"),
// network shares ("\\server\share\x") and the POSIX root ("\home\x") as roots. At the
// operating-system boundary the separators become "/"; drive and network paths have no native
// form on this platform. Folder and name compare ignoring case. Not synchronised.
class FNPath : public FPath
{
public:
    VORN_DECLARE_CMCLASS(FNPath, FPath)

    // Native text holds at most kMaxNativeLength characters before its terminator: the system's
    // path limit (PATH_MAX counts the terminator). No stored form holds a buffer of this size.
    static constexpr int32_t kNativeBufferSize = PATH_MAX;
    static constexpr int32_t kMaxNativeLength = kNativeBufferSize - 1;

    explicit FNPath(uint16_t kind = kFile);
    // The text parsed by parse.
    FNPath(const ConstString& text, uint16_t kind);
    // Inside the parent folder: its folder part, its name and a separator, whatever its kind.
    FNPath(const ConstString& name, const FPath& parent, uint16_t kind);
    FNPath(const FNPath& other);
    // Paths are also used as plain values (locals, members); counted ones are released.
    ~FNPath() override = default;
    explicit FNPath(IPath* source);
    // The relative form of target seen from the folder base (see makeRelative).
    FNPath(const FNPath* base, const FNPath* target);
    // The name inside a standard folder (see setStandardFolder, whose answer is not kept).
    FNPath(const ConstString& name, int32_t standardFolder, uint16_t kind, const char16_t* subFolder, bool create);

    // Another FNPath only: folder parts, then names, compared ignoring case.
    int32_t compare(const CmObject* other) const override;
    bool isEqual(const CmObject* other) const override;
    // Name, file type, format 1, kind, folder part. Reading also takes the formats 0 (no folder
    // part) and 2 ("/" separators); false when the name or the type cannot be read.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Name", "Path", "Type", "FileType"; restoring also reads "PathType" (1 or absent: "\"
    // separators, else "/"). Both answer true. A name or folder that holds bytes outside UTF-8
    // (escaped in its text) also stores its native bytes under kNameBytesKey or kPathBytesKey,
    // which restoring prefers while they read as the stored text; UTF-8 texts go without them.
    static constexpr const char* kNameBytesKey = "NameBytes";
    static constexpr const char* kPathBytesKey = "PathBytes";
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new FNPath(*this); }

    // Gives the path a name no entry of its folder has yet; true.
    bool makeUnique() override;
    // Gives the name the extension of the file type (replacing the current one when asked),
    // unless it already has one that matches the type.
    void applyTypeExtension(bool replaceExisting) override;
    // Looks the type up by extension, and with probeContent by the file's first bytes; when
    // nothing is found, extension and Unix type become the extension or "???". Folders get the
    // empty type.
    void updateFileType(bool probeContent) override;
    bool isAbsolute() const override;
    // Sets the kind, then parses the text.
    void setPath(const ConstString& text, uint16_t kind) override;
    bool isCaseSensitive() const override { return false; }
    bool isRootText(const ConstString& text) const override;

    // Repairs the name (file-system rules) and the characters of the folder part that no native
    // name may hold, each by the replacement (0: the default replacements); true.
    bool makeLegal(char16_t replacement);
    // The size found by the listing that made the path; 0 when unknown.
    int32_t getCachedSize() const { return cachedSize_ < 0 ? 0 : cachedSize_; }
    void setCachedSize(int32_t size) { cachedSize_ = size; }
    // The full text into the caller's buffer of kNativeBufferSize characters; the empty text
    // when the path has kNativeBufferSize characters or more.
    void getNativePath(char16_t* buffer) const;
    // Parses typed or stored text: "/" becomes "\", a drive letter upper case, a leading ".\"
    // and one trailing "\" are dropped; roots become folders. Null or empty text changes nothing.
    void parse(const ConstString& text);

    // Copies name, kind, file type and folder part; flags and cached size stay.
    void assign(const FPath& other);
    // A new path (count 1, the caller's) that is this relative path applied to the folder
    // base, with ".." and "." resolved; null when this path is absolute.
    FNPath* resolve(const FNPath& base) const;
    // This path resolved against base; false when it is absolute already.
    bool makeAbsolute(const FNPath& base);
    // This path becomes target relative to the folder base ("..\" groups, then the rest), or
    // target itself when the two share no folder. False for missing inputs, a base that is not
    // a folder or a target that is not absolute.
    bool makeRelative(const FNPath* base, const FNPath* target);
    // makeRelative (base, this) for an absolute path; else false.
    bool makeRelativeTo(const FNPath& base);
    // The number of leading "..\" groups of the folder part.
    int32_t countUpLevels() const;
    // The object as a native path with one reference for the caller: an FNPath itself, or a new
    // one for a "file" URL (its file part unescaped); null for anything else.
    static FNPath* fromPathOrUrl(FUnknown* object);

    // Places the folder part in a standard folder, optionally one sub-folder deeper, creating
    // them when asked. False without the application folders, for an unknown folder, or when a
    // folder is missing and may not or cannot be made (the folder text set so far stays).
    bool setStandardFolder(int32_t standardFolder, const char16_t* subFolder, bool create);
    // Stores the full text in the user defaults section "Default Paths" under the key; nothing
    // for an empty key or when the defaults are closed.
    void storeAsDefaultPath(const char* key) const;
    // Takes the stored text's name and folder part (the kind stays, the file type is emptied);
    // false when nothing is stored.
    bool loadDefaultPath(const char* key);

private:
    int32_t cachedSize_ = -1;
};

// Replaces every "/" by the native separator "\".
void toBackslashes(String& text);
// The native root rule: the empty text, "\" alone, "C:", "C:\", and a network share
// "\\server\share" with at most one trailing "\". Any other single character is a name.
bool isNativeRootText(const ConstString& text);
// The native absolute rule on a folder part: it starts with "\" (the POSIX root or a network
// share) or with a drive letter and ":", and does not start with "..".
bool isNativeAbsoluteFolder(const ConstString& folder);

} // namespace vorn
