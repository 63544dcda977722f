// UFileIconCache, the small and large icons of file types, folders, drives and named places,
// taken from the desktop's icon theme once per type; UIconEntry, one stored pair.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FFileType;
class FUrl;
class FNPath;
class FPath;
class UBitmap;

// The key (a file type or a name) and the icons by size (0 small, 1 large), each owned or null.
class UIconEntry : public CmObject
{
public:
    VORN_DECLARE_TYPE(UIconEntry, CmObject)

    // The key is copied.
    explicit UIconEntry(const FFileType& type);
    explicit UIconEntry(const ConstString& name);
    // The key and both icons, with references of its own.
    UIconEntry(const UIconEntry& other);
    UIconEntry& operator=(const UIconEntry&) = delete;
    CmObject* clone() const override { return new UIconEntry(*this); }

    bool hasType(const FFileType& type) const;
    bool hasName(const ConstString& name) const;
    UBitmap* getIcon(int32_t size) const;
    // Takes over the caller's reference; the old icon is released.
    void setIcon(int32_t size, UBitmap* icon);

protected:
    ~UIconEntry() override;

private:
    CmObject* type_ = nullptr;
    String name_;
    UBitmap* icons_[2] = {nullptr, nullptr};
};

// The process's icon cache: the first one made is the global one until it goes. On this
// platform the icons come from the icon theme (the "Adwaita", then the "hicolor" theme under the
// "icons" folders of the XDG data folders), the small ones from the 16 and the large ones from
// the 32 pixel folders; a type's icon is found by its MIME type, then by its generic kind.
// GUI thread only.
class UFileIconCache : public CmObject
{
public:
    // Drive type flags of getDriveIcon.
    enum DriveType : int32_t
    {
        kFixedDrive = 2,
        kRemovableDrive = 4,
        kCdDrive = 8,
        kRamDisk = 16,
        kRemoteDrive = 32,
    };
    // The special folders of getSpecialFolderIcon, by their shell numbers.
    enum SpecialFolder : int32_t
    {
        kDesktopFolder = 0x0000,
        kRecycleBinFolder = 0x000A,
        kComputerFolder = 0x0011,
    };

    // Takes the closed and the open folder icon from the theme.
    UFileIconCache();
    UFileIconCache(const UFileIconCache&) = delete;
    UFileIconCache& operator=(const UFileIconCache&) = delete;

    static UFileIconCache* getGlobal();

    // The icon of a path, borrowed (no reference); null for null, for a type without extension,
    // for shortcuts and programs, whose icons differ from file to file, and for a file's icon of
    // a size other than 0 (small) and 1 (large). A folder gets the
    // folder icon; a file type gets the theme's icon once, kept for the type afterwards. A URL
    // gets the icon named after its protocol, else the icon of its file part as a local path,
    // else the web icon.
    UBitmap* getIcon(FPath* path, bool open, int32_t size);
    // The icon with a reference for the caller: a drive root always fresh from the theme, else
    // the global cache's, else fresh from the theme; null when there is none.
    static UBitmap* getPathIcon(FPath* path, int32_t size);
    // A new icon (one reference for the caller) from the theme for the native path, which need
    // not exist; null when the theme has none. The cache is not touched.
    static UBitmap* getShellIcon(FNPath& path, bool open, int32_t size);
    // A new icon of a special folder (kDesktopFolder, kComputerFolder, kRecycleBinFolder), or
    // null for another folder or when the theme has none.
    static UBitmap* getSpecialFolderIcon(int32_t folder, int32_t size);
    // A new icon of a named place ("user-desktop", "computer", ...), or null.
    static UBitmap* getThemeIcon(const char* name, int32_t size);

    // Stores the icon for the type or the name (taking over the caller's reference with
    // takeOver, else adding one); an entry of an equal key gets it replaced.
    void setTypeIcon(const FFileType& type, UBitmap* icon, bool takeOver, int32_t size);
    void setNamedIcon(const ConstString& name, UBitmap* icon, bool takeOver, int32_t size);
    // The loaded skin's bitmap of that name for the type; false when the skin has none.
    bool setTypeBitmap(const FFileType& type, const char* bitmapName, int32_t size);
    // The first entry whose key is a type equal to the type, or null; no reference added.
    UIconEntry* findEntry(const FFileType& type) const;
    UBitmap* getTypeIcon(const FFileType& type, int32_t size) const;
    UBitmap* getNamedIcon(const ConstString& name, int32_t size) const;
    // "Floppy" for removable, "CD-ROM" for CD, "Network Drive" for remote drives, "Harddisk"
    // for every other type.
    UBitmap* getDriveIcon(int32_t driveType, int32_t size) const;
    // The small icons of the desktop, the computer and the recycle bin (null where the theme has
    // none) and of the drive, by name.
    void addSystemIcons();

    UBitmap* getFolderIcon() const { return folderIcon_; }
    UBitmap* getOpenFolderIcon() const { return openFolderIcon_; }
    // The answer for web locations without an icon of their own; no operation sets it, so it
    // stays null.
    UBitmap* getWebIcon() const { return webIcon_; }
    int32_t countEntries() const { return int32_t(entries_.size()); }

protected:
    ~UFileIconCache() override;

private:
    UIconEntry* findName(const ConstString& name) const;
    UBitmap* getUrlIcon(FUrl& url, bool open, int32_t size);

    UBitmap* folderIcon_ = nullptr;
    UBitmap* webIcon_ = nullptr;
    UBitmap* openFolderIcon_ = nullptr;
    std::vector<IPtr<UIconEntry>> entries_;
};

} // namespace vorn
