// Paths: splitting, navigation, extensions, ordering, hashing and the module interface.
#include "storage/fpath.h"

#include "base/classfactory.h"
#include "base/texthash.h"
#include "collect/utranslatedstring.h"

namespace vorn {

namespace {

FUnknown* createPath() { return new FPath; }

const UTranslatedString kDirectoryText("Directory");

// Copies text into a module's buffer; kResultFalse when it had to be cut.
tresult copyOut(const ConstString& text, char16_t* buffer, int32_t capacity)
{
    if (!buffer || capacity < 1)
        return kInvalidArgument;
    const int32_t n = text.length();
    const int32_t take = n < capacity ? n : capacity - 1;
    const char16_t* source = text.text16();
    for (int32_t i = 0; i < take; ++i)
        buffer[i] = source[i];
    buffer[take] = 0;
    return take == n ? kResultOk : kResultFalse;
}

int32_t orderUnits(char16_t a, char16_t b)
{
    if (a == b)
        return 0;
    if (a == kPathSeparator)
        return -1;
    if (b == kPathSeparator)
        return 1;
    return a < b ? -1 : 1;
}

} // namespace

const FUID& IPath::iid()
{
    static const FUID id = FUID::fromInts(0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1);
    return id;
}

const FUID& IPath::iidOld()
{
    static const FUID id = FUID::fromInts(0xABB7F02D, 0xFB4C40CC, 0x818F7450, 0x366BE173);
    return id;
}

MetaClass FPath::metaClass("FPath", &createPath, nullptr, &CmObject::metaClass);

int32_t comparePathText(const char16_t* a, const char16_t* b, int32_t n)
{
    a = a ? a : u"";
    b = b ? b : u"";
    for (int32_t i = 0; n < 0 || i < n; ++i) {
        if (a[i] != b[i]) {
            if (a[i] == 0)
                return -1;
            if (b[i] == 0)
                return 1;
            return orderUnits(a[i], b[i]);
        }
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

bool isSpeltAlike(const FPath& a, const FPath& b) { return a.FPath::compare(&b) == 0; }

bool isPlainName(const ConstString& name)
{
    const int32_t n = name.length();
    if (n == 0 || (n == 1 && name.getChar16(0) == u'.') ||
        (n == 2 && name.getChar16(0) == u'.' && name.getChar16(1) == u'.'))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = name.getChar16(i);
        if (c == 0 || c == kPathSeparator || c == u'/')
            return false;
    }
    return true;
}

FPath::FPath(const ConstString& text, uint16_t kind) { FPath::setPath(text, kind); }

FPath::FPath(const ConstString& name, const ConstString& folderText, uint16_t kind) : kind_(kind)
{
    name_.assign(name);
    name_.toWideString();
    folder_.assign(folderText);
    folder_.toWideString();
}

FPath::FPath(const ConstString& name, const FPath& parent, uint16_t kind) : kind_(kind)
{
    name_.assign(name);
    name_.toWideString();
    folder_ = parent.folder_;
    if (parent.isFolder()) {
        folder_.append(parent.name_);
        folder_.appendChar16(kPathSeparator);
    }
}

FPath::FPath(const FPath& other)
    : CmObject(other), name_(other.name_), fileType_(other.fileType_), flags_(other.flags_), kind_(other.kind_),
      folder_(other.folder_)
{
}

FPath::FPath(IPath* source) { takeFromInterface(source); }

void FPath::takeFromInterface(IPath* source)
{
    if (!source)
        return;
    int32_t kind = kFile;
    source->getKind(&kind);
    char16_t text[4096];
    if (source->getFullPath(text, 4096) != kInvalidArgument)
        setPath(ConstString(text), pathKindFromModule(kind));
    FileTypeRecord record{};
    if (source->getFileType(&record) == kResultOk)
        fileType_.fromRecord(record);
}

tresult FPath::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && (IPath::iid().equals(iid) || IPath::iidOld().equals(iid))) {
        addRef();
        *obj = static_cast<IPath*>(&face_);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

char16_t FPath::fullChar(int32_t index) const
{
    const int32_t folderLength = folder_.length();
    if (index < folderLength)
        return folder_.text16()[index];
    index -= folderLength;
    return index < name_.length() ? name_.text16()[index] : char16_t(0);
}

int32_t FPath::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FPath", true))
        return -1;
    const FPath& path = *static_cast<const FPath*>(other);
    const int32_t n = fullLength();
    const int32_t m = path.fullLength();
    for (int32_t i = 0; i < n && i < m; ++i) {
        const int32_t order = orderUnits(fullChar(i), path.fullChar(i));
        if (order != 0)
            return order;
    }
    return n == m ? 0 : (n < m ? -1 : 1);
}

uint32_t FPath::hash(uint32_t tableSize) const
{
    return hashText16(name_.text16(), name_.length(), tableSize,
                      hashText16(folder_.text16(), folder_.length(), tableSize));
}

void FPath::setName(const ConstString& name)
{
    name_.assign(name);
    name_.toWideString();
}

int32_t FPath::extensionIndex(bool checkType) const
{
    const int32_t dot = name_.findPrevChar16(-1, u'.');
    if (dot <= 0 || dot + 1 >= name_.length())
        return -1;
    const int32_t start = dot + 1;
    const ConstString after(name_, start);
    if (!checkType || !fileType_.hasContent())
        return after.findNextChar16(0, u' ') >= 0 ? -1 : start;
    const bool matches = (!fileType_.getExtension().isEmpty() && after.compare(fileType_.getExtension(), true) == 0)
                         || (!fileType_.getUnixType().isEmpty() && after.compare(fileType_.getUnixType(), true) == 0);
    return matches ? start : -1;
}

bool FPath::getExtension(String& extension) const
{
    const int32_t start = extensionIndex(true);
    if (start < 0)
        return false;
    name_.extract(extension, start);
    return true;
}

void FPath::getBaseName(String& baseName, bool checkType) const
{
    const int32_t start = extensionIndex(checkType);
    if (start < 0)
        baseName = name_;
    else
        baseName.assign(name_, start - 1);
}

void FPath::updateFileType(bool probeContent)
{
    String extension;
    if (getExtension(extension))
        extension.toLower();
    else
        extension.assign16(u"???");
    fileType_.setExtension(extension);
    fileType_.setUnixType(extension);
}

void FPath::descend(const ConstString& newName, uint16_t newKind)
{
    if (folder_.isEmpty() || folder_.getChar16(folder_.length() - 1) != kPathSeparator)
        folder_.appendChar16(kPathSeparator);
    if (!name_.isEmpty()) {
        folder_.append(name_);
        folder_.appendChar16(kPathSeparator);
    }
    setName(newName);
    kind_ = newKind;
}

bool FPath::ascend()
{
    kind_ = kFolder;
    if (isRootText(folder_)) {
        if (name_.isEmpty())
            return false;
        name_.assign16(u"");
        const int32_t n = folder_.length();
        if (n > 0 && folder_.getChar16(n - 1) == kPathSeparator && folder_.getChar16(0) != kPathSeparator)
            folder_.remove(n - 1, 1);
        return true;
    }
    if (folder_.isEmpty())
        return false;
    int32_t n = folder_.length();
    while (n > 0 && folder_.getChar16(n - 1) == kPathSeparator)
        --n;
    folder_.remove(n);
    const int32_t last = folder_.findPrevChar16(-1, kPathSeparator);
    if (last < 0)
        return false;
    folder_.extract(name_, last + 1);
    name_.toWideString();
    folder_.remove(last + 1);
    return true;
}

bool FPath::isRoot() const
{
    String full;
    getFullPath(full);
    return isRootText(full);
}

bool FPath::isAbsolute() const { return folder_.isEmpty() || folder_.getChar16(0) == kPathSeparator; }

bool FPath::isInside(const FPath& folderPath) const
{
    if (!folderPath.isFolder() || folderPath.isCaseSensitive() != isCaseSensitive())
        return false;
    const int32_t n = folderPath.fullLength();
    if (n == 0 || n >= fullLength())
        return false;
    const bool ignoreCase = !isCaseSensitive();
    for (int32_t i = 0; i < n; ++i) {
        char16_t a = folderPath.fullChar(i);
        char16_t b = fullChar(i);
        if (ignoreCase) {
            a = ConstString::toLowerChar16(a);
            b = ConstString::toLowerChar16(b);
        }
        if (a != b)
            return false;
    }
    return folderPath.fullChar(n - 1) == kPathSeparator || fullChar(n) == kPathSeparator;
}

void FPath::setFolderText(const ConstString& text)
{
    folder_.assign(text);
    folder_.toWideString();
    const int32_t n = folder_.length();
    if (n > 0 && folder_.getChar16(n - 1) != kPathSeparator)
        folder_.appendChar16(kPathSeparator);
}

void FPath::getFullPath(String& fullPath) const
{
    fullPath = folder_;
    fullPath.append(name_);
}

void FPath::setPath(const ConstString& text, uint16_t kind)
{
    kind_ = kind;
    // Taken first: the text may be this path's own name or folder part. The full text is to be
    // the given text, so an earlier name never survives.
    String taken(text);
    name_.assign16(u"");
    folder_.assign(taken);
    folder_.toWideString();
    if (isRootText(folder_)) {
        kind_ = kFolder;
        return;
    }
    int32_t n = folder_.length();
    if (n == 0)
        return;
    if (folder_.getChar16(n - 1) == kPathSeparator)
        folder_.remove(--n, 1);
    const int32_t last = folder_.findPrevChar16(-1, kPathSeparator);
    if (last < 0)
        return;
    folder_.extract(name_, last + 1);
    name_.toWideString();
    folder_.remove(last + 1);
}

bool FPath::isRootText(const ConstString& text) const
{
    return text.length() == 1 && text.getChar16(0) == kPathSeparator;
}

void FPath::assign(const FPath& other)
{
    if (&other == this)
        return;
    name_ = other.name_;
    folder_ = other.folder_;
    kind_ = other.kind_;
    fileType_.assign(other.fileType_);
    flags_ = other.flags_;
}

const FFileType& FPath::getFileType()
{
    if (isFolder()) {
        if (fileType_.getName().isEmpty())
            fileType_.setName(ConstString(kDirectoryText.text()));
    } else if (!fileType_.hasContent()) {
        updateFileType(true);
    }
    return fileType_;
}

tresult FPath::Face::getFullPath(char16_t* buffer, int32_t capacity)
{
    String full;
    owner_.getFullPath(full);
    return copyOut(full, buffer, capacity);
}

tresult FPath::Face::setPath(const char16_t* text, int32_t kind)
{
    owner_.setPath(ConstString(text), pathKindFromModule(kind));
    return kResultOk;
}

tresult FPath::Face::setName(const char16_t* name)
{
    owner_.setName(ConstString(name));
    return kResultOk;
}

tresult FPath::Face::getName(char16_t* buffer, int32_t capacity) { return copyOut(owner_.getName(), buffer, capacity); }

tresult FPath::Face::getFolder(char16_t* buffer, int32_t capacity)
{
    return copyOut(owner_.getFolder(), buffer, capacity);
}

tresult FPath::Face::getKind(int32_t* kind)
{
    if (!kind)
        return kInvalidArgument;
    *kind = owner_.isFile() ? 0 : (owner_.isFolder() ? 1 : 2);
    return kResultOk;
}

tresult FPath::Face::descend(const char16_t* name, int32_t kind)
{
    owner_.descend(ConstString(name), pathKindFromModule(kind));
    return kResultOk;
}

tresult FPath::Face::ascend()
{
    owner_.ascend();
    return kResultOk;
}

tresult FPath::Face::getFileType(FileTypeRecord* record)
{
    if (!record)
        return kInvalidArgument;
    owner_.getFileType().toRecord(*record);
    return kResultOk;
}

tresult FPath::Face::setFileType(const FileTypeRecord* record)
{
    if (!record)
        return kInvalidArgument;
    FFileType type;
    type.fromRecord(*record);
    owner_.setFileType(type);
    return kResultOk;
}

tresult FPath::Face::makeUnique()
{
    owner_.makeUnique();
    return kResultOk;
}

tresult FPath::Face::clone(IPath** copy)
{
    if (!copy)
        return kInvalidArgument;
    // The clone's creation reference becomes the caller's.
    *copy = static_cast<FPath*>(owner_.clone())->getIPath();
    return kResultOk;
}

tresult FPath::Face::applyTypeExtension(bool replaceExisting)
{
    owner_.applyTypeExtension(replaceExisting);
    return kResultOk;
}

tresult FPath::Face::getExtension(char16_t* buffer, int32_t capacity)
{
    if (!buffer || capacity < 1)
        return kInvalidArgument;
    String extension;
    if (!owner_.getExtension(extension) || extension.length() >= 32) {
        buffer[0] = 0;
        return kResultFalse;
    }
    return copyOut(extension, buffer, capacity);
}

tresult FPath::Face::getBaseName(char16_t* buffer, int32_t capacity)
{
    String baseName;
    owner_.getBaseName(baseName, false);
    return copyOut(baseName, buffer, capacity);
}

} // namespace vorn
