// The file icon cache over the desktop's icon theme.
#include "gui/dialogs/ufileiconcache.h"

#include "collect/ffiletype.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/skin/uiwizard.h"
#include "storage/applicationfolders.h"
#include "storage/fnpath.h"
#include "storage/furl.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace vorn {

namespace {

// The first cache constructed, held without a reference. It is null before that and again after
// that cache is destroyed.
UFileIconCache* gCache = nullptr;

bool isFile(const std::string& path)
{
    // stat follows symbolic links, so a link to an image file counts as a file, while a folder of
    // that name does not.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The "icons" folders of the XDG data folders, the user's first. A relative folder text counts
// as none: it would name a folder below whatever the working folder is.
std::vector<std::string> iconFolders()
{
    std::vector<std::string> folders;
    if (std::string data; xdgFolder("XDG_DATA_HOME", ".local/share", data))
        folders.push_back(data + "/icons");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset and an empty variable both fall back to the two standard folders.
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    // Splits at the colons: "/a:/b" gives "/a" and then "/b", where no further colon ends the
    // loop. With "/a:" the last start equals the length and yields an empty piece, which is
    // skipped.
    while (start <= list.size()) {
        const size_t end = list.find(':', start);
        const std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder + "/icons");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return folders;
}

// The theme's file of the icon name at the size index, or an empty text.
std::string findThemeFile(const std::string& name, int32_t size)
{
    // Size index 1 is the large icon; any other value takes the small one.
    const char* pixels = size == 1 ? "32x32" : "16x16";
    // The folder is the outer loop, so a user's icon in either theme goes before a system one.
    // Within a folder Adwaita is tried before hicolor. A typical candidate is
    // "/usr/share/icons/Adwaita/16x16/places/folder.png".
    for (const std::string& folder : iconFolders())
        for (const char* theme : {"Adwaita", "hicolor"})
            for (const char* context : {"places", "mimetypes", "devices", "apps"}) {
                const std::string file = folder + "/" + theme + "/" + pixels + "/" + context + "/" + name + ".png";
                if (isFile(file))
                    return file;
            }
    return std::string();
}

UBitmap* loadThemeFile(const std::string& file)
{
    // findThemeFile reports a miss as an empty text, which becomes null here, so the two calls can
    // be nested without a test between them.
    if (file.empty())
        return nullptr;
    String text;
    text.assignUtf8(file.c_str());
    FNPath path(text, kFile);
    return loadImage(path, 0);
}

// The icon names that stand for a file type: its MIME type with "-" for "/", then the generic
// icon of its kind, then the generic document.
std::vector<std::string> typeIconNames(const FFileType* type)
{
    // Ordered from exact to general: "image/png" gives "image-png", "image-x-generic" and
    // "text-x-generic". With no type, or a MIME type without a slash, only the last remains, so
    // the list is not empty.
    std::vector<std::string> names;
    if (type && !type->getMimeType().isEmpty()) {
        std::string mime = String(type->getMimeType()).text8();
        const size_t slash = mime.find('/');
        if (slash != std::string::npos) {
            names.push_back(mime.substr(0, slash) + "-" + mime.substr(slash + 1));
            names.push_back(mime.substr(0, slash) + "-x-generic");
        }
    }
    names.push_back("text-x-generic");
    return names;
}

// For files with one of these extensions, or with none, getIcon returns only an icon already set
// for the type and does not ask the theme. getPathIcon still looks one up for them, without
// storing it.
bool extensionIsCached(const String& extension)
{
    return !extension.isEmpty() && extension.compare(ConstString(u"lnk"), true) != 0
           && extension.compare(ConstString(u"exe"), true) != 0;
}

} // namespace

// ---- UIconEntry

UIconEntry::UIconEntry(const FFileType& type) : type_(new FFileType(type)) {}

UIconEntry::UIconEntry(const ConstString& name) : name_(name) {}

// The type is cloned, while the bitmaps are shared, with one more reference for each; the
// destructor gives back exactly these.
UIconEntry::UIconEntry(const UIconEntry& other)
    : CmObject(other), type_(other.type_ ? other.type_->clone() : nullptr), name_(other.name_)
{
    for (int32_t i = 0; i < 2; ++i) {
        icons_[i] = other.icons_[i];
        if (icons_[i])
            icons_[i]->addRef();
    }
}

UIconEntry::~UIconEntry()
{
    if (type_)
        type_->release();
    for (UBitmap* icon : icons_)
        if (icon)
            icon->release();
}

bool UIconEntry::hasType(const FFileType& type) const
{
    return type_ && type_->isEqual(&type);
}

bool UIconEntry::hasName(const ConstString& name) const
{
    // An entry made for a type has an empty name. Without the test of the type, a search for an
    // empty name would find it.
    return !type_ && name_.compare(name) == 0;
}

UBitmap* UIconEntry::getIcon(int32_t size) const
{
    return size == 0 || size == 1 ? icons_[size] : nullptr;
}

// Takes over the caller's reference in every case, also for a size it cannot store, so callers
// must not release the icon afterwards. Null empties the slot.
void UIconEntry::setIcon(int32_t size, UBitmap* icon)
{
    if (size != 0 && size != 1) {
        if (icon)
            icon->release();
        return;
    }
    // The old icon is released before the new one is stored. Setting the same bitmap again works
    // because the caller brings a separate reference for it.
    if (icons_[size])
        icons_[size]->release();
    icons_[size] = icon;
}

// ---- UFileIconCache

UFileIconCache::UFileIconCache()
{
    // A second cache does not displace the first; it works on its own but is not the one that
    // getGlobal returns.
    if (!gCache)
        gCache = this;
    folderIcon_ = getThemeIcon("folder", 0);
    openFolderIcon_ = getThemeIcon("folder-open", 0);
}

UFileIconCache::~UFileIconCache()
{
    // Only the cache that is the global one clears the pointer. The entries are released by their
    // own smart pointers.
    if (gCache == this)
        gCache = nullptr;
    for (UBitmap* icon : {folderIcon_, webIcon_, openFolderIcon_})
        if (icon)
            icon->release();
}

UFileIconCache* UFileIconCache::getGlobal()
{
    return gCache;
}

// The caller owns the bitmap returned, unlike those from getTypeIcon and getNamedIcon, which still
// belong to their entry.
UBitmap* UFileIconCache::getThemeIcon(const char* name, int32_t size)
{
    return name ? loadThemeFile(findThemeFile(name, size)) : nullptr;
}

UBitmap* UFileIconCache::getShellIcon(FNPath& path, bool open, int32_t size)
{
    // The root is tested before the folder case, since a root path can be a folder as well and
    // would get the plain folder icon.
    if (path.isRoot())
        return getThemeIcon("drive-harddisk", size);
    if (path.isFolder())
        return getThemeIcon(open ? "folder-open" : "folder", size);
    String extension;
    path.getExtension(extension);
    // A name without a loadable file passes on to the next one, so an unknown type still ends at
    // the generic document. A null type is handled by typeIconNames.
    for (const std::string& name : typeIconNames(FFileType::findByExtension(extension)))
        if (UBitmap* icon = loadThemeFile(findThemeFile(name, size)))
            return icon;
    return nullptr;
}

UIconEntry* UFileIconCache::findEntry(const FFileType& type) const
{
    for (const IPtr<UIconEntry>& entry : entries_)
        if (entry->hasType(type))
            return entry.get();
    return nullptr;
}

UIconEntry* UFileIconCache::findName(const ConstString& name) const
{
    for (const IPtr<UIconEntry>& entry : entries_)
        if (entry->hasName(name))
            return entry.get();
    return nullptr;
}

void UFileIconCache::setTypeIcon(const FFileType& type, UBitmap* icon, bool takeOver, int32_t size)
{
    // Gives setIcon a reference to consume in both cases: the caller's own when takeOver is set,
    // otherwise one added here.
    if (icon && !takeOver)
        icon->addRef();
    UIconEntry* entry = findEntry(type);
    if (!entry) {
        entries_.push_back(IPtr<UIconEntry>::adopt(new UIconEntry(type)));
        entry = entries_.back().get();
    }
    entry->setIcon(size, icon);
}

void UFileIconCache::setNamedIcon(const ConstString& name, UBitmap* icon, bool takeOver, int32_t size)
{
    if (icon && !takeOver)
        icon->addRef();
    UIconEntry* entry = findName(name);
    if (!entry) {
        entries_.push_back(IPtr<UIconEntry>::adopt(new UIconEntry(name)));
        entry = entries_.back().get();
    }
    entry->setIcon(size, icon);
}

bool UFileIconCache::setTypeBitmap(const FFileType& type, const char* bitmapName, int32_t size)
{
    UIWizard* wizard = UIWizard::peekGlobal();
    UBitmap* bitmap = wizard && bitmapName ? wizard->findBitmap(bitmapName) : nullptr;
    if (!bitmap)
        return false;
    // The wizard's bitmap is only borrowed, so takeOver is false and the entry gets its own
    // reference.
    setTypeIcon(type, bitmap, false, size);
    return true;
}

UBitmap* UFileIconCache::getTypeIcon(const FFileType& type, int32_t size) const
{
    UIconEntry* entry = findEntry(type);
    return entry ? entry->getIcon(size) : nullptr;
}

UBitmap* UFileIconCache::getNamedIcon(const ConstString& name, int32_t size) const
{
    UIconEntry* entry = findName(name);
    return entry ? entry->getIcon(size) : nullptr;
}

// An unlisted drive type counts as a hard disk. The names must match those given to setNamedIcon.
// Of these four, addSystemIcons sets "Harddisk" only, so the others give null until someone sets
// them.
UBitmap* UFileIconCache::getDriveIcon(int32_t driveType, int32_t size) const
{
    const char16_t* name = u"Harddisk";
    if (driveType == kRemovableDrive)
        name = u"Floppy";
    else if (driveType == kCdDrive)
        name = u"CD-ROM";
    else if (driveType == kRemoteDrive)
        name = u"Network Drive";
    return getNamedIcon(ConstString(name), size);
}

UBitmap* UFileIconCache::getSpecialFolderIcon(int32_t folder, int32_t size)
{
    switch (folder) {
    case kDesktopFolder:
        return getThemeIcon("user-desktop", size);
    case kComputerFolder:
        return getThemeIcon("computer", size);
    case kRecycleBinFolder:
        return getThemeIcon("user-trash", size);
    default:
        return nullptr;
    }
}

void UFileIconCache::addSystemIcons()
{
    const struct
    {
        const char16_t* name;
        int32_t folder;
    } places[] = {
        {u"Desktop", kDesktopFolder},
        {u"My Computer", kComputerFolder},
        {u"Recycle Bin", kRecycleBinFolder},
    };
    for (const auto& place : places)
        setNamedIcon(ConstString(place.name), getSpecialFolderIcon(place.folder, 0), true, 0);
    // This platform has one tree: its root is the fixed drive.
    FNPath root(ConstString(u"\\"), kFolder);
    // Stored only when found, so a hard disk icon set earlier is not replaced by null.
    if (UBitmap* icon = getShellIcon(root, false, 0))
        setNamedIcon(ConstString(u"Harddisk"), icon, true, 0);
}

// Returns a borrowed icon that the cache keeps; a caller who wants to hold it must add a
// reference. Stored icons are tried first, then the theme, whose answer is stored for the type. A
// second file of the same type is then served without touching the disk.
UBitmap* UFileIconCache::getIcon(FPath* path, bool open, int32_t size)
{
    if (!path)
        return nullptr;
    // Comes before the folder test, or a URL that is a folder would get the plain folder icon
    // instead of that of its protocol.
    if (path->isTypeOf("FUrl", true))
        return getUrlIcon(*static_cast<FUrl*>(path), open, size);
    // Folder icons exist in the small size only, so the size asked for has no influence here.
    if (path->isFolder())
        return open ? openFolderIcon_ : folderIcon_;
    const FFileType& type = path->getFileType();
    if (UBitmap* icon = getTypeIcon(type, size))
        return icon;
    // An entry keeps sizes 0 and 1 only: an icon of another size would be released as it is
    // stored.
    if (!path->isTypeOf("FNPath", true) || (size != 0 && size != 1))
        return nullptr;
    String extension;
    path->getExtension(extension);
    if (!extensionIsCached(extension))
        return nullptr;
    UBitmap* icon = getShellIcon(*static_cast<FNPath*>(path), false, size);
    // A miss is not remembered; the next file of this type searches the theme again.
    if (!icon)
        return nullptr;
    // The entry takes the reference, which keeps the bitmap returned below alive.
    setTypeIcon(type, icon, true, size);
    return icon;
}

// An icon stored under the protocol's name wins. Otherwise the file part is treated like a local
// path of the same name, so a URL ending in "a.txt" gets the icon of that file type. The web icon
// is the last resort.
UBitmap* UFileIconCache::getUrlIcon(FUrl& url, bool open, int32_t size)
{
    if (UBitmap* icon = getNamedIcon(url.getProtocol(), size))
        return icon;
    String file(url.getFile());
    FUrl::decodeText(file);
    // Also needed for the look at the last character below, which requires a text that is not
    // empty.
    if (file.isEmpty())
        return webIcon_;
    const std::u16string text(file.text16());
    FNPath local(file, url.isFolder() || text.back() == u'/' ? kFolder : kFile);
    local.updateFileType(false);
    // Calls back into getIcon, but with a local path, so it does not return here a second time.
    UBitmap* icon = getIcon(&local, open, size);
    return icon ? icon : webIcon_;
}

// Unlike getIcon, this gives the caller a reference of its own on each path that finds an icon. It
// also works while no cache exists, going straight to the theme.
UBitmap* UFileIconCache::getPathIcon(FPath* path, int32_t size)
{
    if (!path)
        return nullptr;
    const bool native = path->isTypeOf("FNPath", true);
    // Roots bypass the cache, where getIcon would treat them as ordinary folders.
    if (native && path->isRoot())
        return getShellIcon(*static_cast<FNPath*>(path), false, size);
    if (gCache)
        if (UBitmap* icon = gCache->getIcon(path, false, size)) {
            // The cache only lends its icon, whereas getShellIcon returns a new reference; adding
            // one here makes both results alike for the caller.
            icon->addRef();
            return icon;
        }
    return native ? getShellIcon(*static_cast<FNPath*>(path), false, size) : nullptr;
}

} // namespace vorn
