// Standard folders, default paths and unique names of native paths; the remembered selection
// folder and the "Global Default" path.
#include "storage/standardfolders.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "collect/ffiletype.h"
#include "collect/utranslatedstring.h"
#include "storage/applicationfolders.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <new>

namespace vorn {

namespace {

// Fills native paths from standard folders and stored defaults, and finds free names for them. A
// default path is text under a key in one defaults section: storeAsDefaultPath writes it and
// loadDefaultPath parses it back, for the global default as well as for the per-type folders. The
// per-type route goes through one shared folder object, which startFolderForKey loads and
// rememberSelectedFolder updates and stores. Static objects register the settings folder class and
// the load and save callbacks at start-up.
const UTranslatedString kUntitledText("Untitled");

// Gives up on a unique name after this many candidates (a folder cannot hold more).
constexpr int32_t kMaxUniqueAttempts = 1000000;

int32_t lastChosenType = 0;

FDefaults* defaultPathsSection() { return FDefaultPool::instance().getSection(kDefaultPathsSection, 0, true); }

// The folder test gets a copy, so nothing it does to its argument can reach the caller's path.
bool entryExists(FNPath& path)
{
    FNFileSystem& files = FNFileSystem::instance();
    if (path.isFolder()) {
        FNPath probe(path);
        return files.folderExists(&probe);
    }
    return files.exists(&path);
}

// The trailing decimal number of the text, capped so that one more still fits; -1 without one.
int64_t trailingNumber(const String& text)
{
    const int32_t start = text.trailingNumberIndex();
    if (start < 0)
        return -1;
    int64_t value = 0;
    for (int32_t i = start; i < text.length(); ++i) {
        value = value * 10 + (text.getChar16(i) - u'0');
        // Checked after every digit, so value is at most 1000000 before the next multiplication
        // and a long run of digits cannot overflow.
        if (value > kMaxUniqueAttempts)
            return kMaxUniqueAttempts;
    }
    return value;
}

// Whether a listed name is one of the numbered relatives of base (see makeUnique).
bool isRelativeName(const String& name, const String& base)
{
    const int32_t n = base.length();
    for (int32_t i = 0; i < n; ++i) {
        if (i >= name.length())
            return true;
        // A difference within the last three characters of base still counts: with base "Take",
        // "Tape-20" is a relative and "Lake-20" is not. A relative too many only makes the counter
        // skip numbers, since each candidate is still tested.
        if (ConstString::toLowerChar16(name.getChar16(i)) != ConstString::toLowerChar16(base.getChar16(i)))
            return i >= n - 3;
    }
    return true;
}

FUnknown* createSettingsFolderPath()
{
    FNPath* path = newStandardFolderPath(4);
    return path ? static_cast<FUnknown*>(path->getIPath()) : nullptr;
}

const FUID& settingsFolderClassId()
{
    // Built on first call, so the id exists when the static MetaClass below takes a pointer to its
    // data, and it is destroyed after that object.
    static const FUID id = FUID::fromInts(0xD4AD0E4B, 0x47794433, 0xB867CFBC, 0x43DD79C4);
    return id;
}

MetaClass settingsFolderClass(nullptr, &createSettingsFolderPath, settingsFolderClassId().data(), &CmObject::metaClass);

bool registerGlobalDefault()
{
    FDefaultPool::addAfterLoadCallback(&loadGlobalDefaultPath);
    FDefaultPool::addBeforeSaveCallback(&storeGlobalDefaultPath);
    return true;
}

OneTimeProcedure globalDefaultProcedure(true, &registerGlobalDefault, "FNFileSystem", 50);

} // namespace

// An unknown folder number fails before the path is touched; a later failure leaves folder_
// already overwritten. Without create, a missing subfolder is not noticed and the result is still
// true.
bool FNPath::setStandardFolder(int32_t standardFolder, const char16_t* subFolder, bool create)
{
    if (!hasApplicationFolders())
        return false;
    const FNPath* place = nullptr;
    switch (standardFolder) {
    case kUserSettingsFolder:
        place = &getUserSettingsFolder();
        break;
    case kTempFolder:
        place = &getTemporaryFolder();
        break;
    case kProgramFolder:
        place = &getProgramFolder();
        break;
    case kSystemFolder:
        place = &getSystemFolder();
        break;
    default:
        return false;
    }
    FNFileSystem& files = FNFileSystem::instance();
    place->getFullPath(folder_);
    folder_.toWideString();
    // Taken before the separator is appended, so the existence test and the creation see the
    // folder without a trailing separator.
    FNPath folder(folder_, kFolder);
    folder_.appendChar16(kPathSeparator);
    if (!files.folderExists(&folder) && (!create || !files.createFolder(&folder)))
        return false;
    if (subFolder && *subFolder) {
        folder_.append16(subFolder);
        if (create) {
            FNPath sub(folder_, kFolder);
            if (!files.folderExists(&sub) && !files.createFolder(&sub))
                return false;
        }
        folder_.appendChar16(kPathSeparator);
    }
    return true;
}

void FNPath::storeAsDefaultPath(const char* key) const
{
    if (!key || !*key)
        return;
    FDefaults* section = defaultPathsSection();
    if (!section)
        return;
    String full;
    getFullPath(full);
    section->setString(key, full.text16());
}

// Only the location comes from the stored text: this path's own flags and kind are put on the
// parsed copy before it is assigned, so a folder path stays one. On false the path is unchanged.
bool FNPath::loadDefaultPath(const char* key)
{
    FDefaults* section = defaultPathsSection();
    const char16_t* text = section && key ? section->getString(key) : nullptr;
    if (!text)
        return false;
    FNPath stored(kFile);
    stored.parse(ConstString(text));
    stored.setFlags(flags_);
    stored.setKind(kind_);
    assign(stored);
    return true;
}

// Changes this path's name until no entry has it; nothing is created, so the name is not reserved.
// On false the last candidate tried remains as the name.
bool FNPath::makeUnique()
{
    if (name_.isEmpty())
        setName(ConstString(kUntitledText.text()));
    if (!entryExists(*this))
        return true;
    String extension;
    const bool hasExtension = getExtension(extension);
    String base;
    getBaseName(base, false);
    if (base.isEmpty())
        base.assign16(u"file");
    base.toWideString();
    int64_t counter = 1;
    const int32_t digits = base.trailingNumberIndex();
    // An existing "-NN" ending is continued: "Take-07" becomes base "Take" with counter 8. "Take7"
    // has no hyphen and "2024" nothing before its digits, so both are kept whole and get "-01".
    if (digits > 0 && base.getChar16(digits - 1) == u'-') {
        counter = trailingNumber(base) + 1;
        base.remove(digits - 1);
    }
    // Keeps a name with a two-digit number within 260 characters: for "wav", 253 of base, 4 of
    // "-01." and 3 of extension. Larger counters take two more from the base.
    int32_t limit = hasExtension ? 256 - extension.length() : 257;
    if (counter > 100)
        limit -= 2;
    if (base.length() > limit)
        base.remove(limit);
    // Folders count up one by one. For other paths the parent is listed once, after the first
    // candidate proves taken, so that a long numbered series is skipped in one step.
    bool listed = isFolder();
    for (int32_t attempt = 0; attempt < kMaxUniqueAttempts; ++attempt) {
        String candidate(base);
        String number;
        number.printf16(hasExtension ? u"-%02lld." : u"-%02lld", static_cast<long long>(counter));
        candidate.append(number);
        if (hasExtension)
            candidate.append(extension);
        setName(candidate);
        ++counter;
        if (!entryExists(*this))
            return true;
        if (listed)
            continue;
        listed = true;
        FNPath parent(*this);
        if (!parent.ascend())
            continue;
        int64_t highest = 0;
        IPtr<FNFileIterator> it = IPtr<FNFileIterator>::adopt(new FNFileIterator(&parent, 1, true));
        while (FPath* entry = it->next()) {
            if (!isRelativeName(entry->getName(), base))
                continue;
            String entryBase;
            entry->getBaseName(entryBase, false);
            // Entries without a trailing number give -1 and are passed over; "Take-41" moves the
            // counter to 42.
            const int64_t number = trailingNumber(entryBase);
            if (number >= 0 && number + 1 > highest)
                highest = number + 1;
        }
        if (highest > 0) {
            counter = highest;
            if (highest > 100) {
                limit -= 2;
                if (base.length() > limit)
                    base.remove(limit);
            }
        }
    }
    return false;
}

void getDefaultPathKey(const FFileType& type, String& key)
{
    String extension(type.getExtension());
    extension.toMultiByte(kCodePageSystem);
    key.assign8("Default Path for \".");
    key.append8(extension.text8());
    key.append8("\" Files");
}

FNPath& lastSelectionFolder()
{
    static FNPath* folder = new FNPath(kFolder);
    // Takes over the reference from new and releases it at static destruction, so later
    // destructors must not use the folder.
    static const IPtr<FNPath> owner = IPtr<FNPath>::adopt(folder);
    return *folder;
}

int32_t getLastChosenTypeIndex() { return lastChosenType; }

void setLastChosenTypeIndex(int32_t index) { lastChosenType = index; }

// The result is the shared folder, not a new object: the next load or remembered selection by key
// changes it.
FNPath* startFolderForKey(const char* key)
{
    if (!key)
        return nullptr;
    FNPath& folder = lastSelectionFolder();
    return folder.loadDefaultPath(key) ? &folder : nullptr;
}

void rememberSelectedFolder(const FNPath& chosen, FNPath* startPath, const char* key)
{
    // A start path takes precedence, and then the key is ignored and nothing reaches the defaults.
    if (startPath) {
        startPath->assign(chosen);
        startPath->ascend();
    } else if (key) {
        FNPath& folder = lastSelectionFolder();
        folder.assign(chosen);
        folder.ascend();
        folder.storeAsDefaultPath(key);
    }
}

namespace {

// Constant-initialised, so a selection installed by another file's static initialiser is not reset
// afterwards, whatever the order.
IFileSelection* gFileSelection = nullptr;

} // namespace

IFileSelection* IFileSelection::installed() { return gFileSelection; }

void IFileSelection::install(IFileSelection* selection) { gFileSelection = selection; }

// With nothing stored, the file system's current default path stays as it is.
void loadGlobalDefaultPath() { FNFileSystem::instance().getDefaultPath().loadDefaultPath(kGlobalDefaultKey); }

void storeGlobalDefaultPath() { FNFileSystem::instance().getDefaultPath().storeAsDefaultPath(kGlobalDefaultKey); }

} // namespace vorn
