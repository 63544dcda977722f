// Native paths: parsing, the native root and absolute rules, relative paths, legal names, the
// native text limit and the stored forms.
#include "storage/fnpath.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/urlpathconverter.h"

#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

// A name with its type extension keeps at most this many characters, whatever the path limit.
constexpr int32_t kMaxExtendedNameLength = 259;

// The creator handed to metaClass below; it makes a path of the default kind, kFile, with no text
// yet.
FUnknown* createNativePath() { return new FNPath; }

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool endsWithSeparator(const String& text)
{
    const int32_t n = text.length();
    return n > 0 && text.getChar16(n - 1) == kPathSeparator;
}

// The bound i + 2 < length means a group counts just when its separator is there: "..\" at i = 0
// is one, a bare ".." at the end is not. An index past the end answers false, so callers can step
// by three without a test of their own.
bool isDotDotGroup(const String& folder, int32_t i)
{
    return i + 2 < folder.length() && folder.getChar16(i) == u'.' && folder.getChar16(i + 1) == u'.'
           && folder.getChar16(i + 2) == kPathSeparator;
}

int32_t sign(int32_t order) { return order < 0 ? -1 : (order > 0 ? 1 : 0); }

} // namespace

MetaClass FNPath::metaClass("FNPath", &createNativePath, nullptr, &FPath::metaClass);

void toBackslashes(String& text)
{
    // The 16-bit form comes first, as the replacement works on 16-bit characters; callers may then
    // rely on the text being wide.
    text.toWideString();
    text.replaceChars16(u"/", kPathSeparator);
}

bool isNativeRootText(const ConstString& text)
{
    const int32_t n = text.length();
    if (n == 0)
        return true;
    // A one-letter name is a relative name, not a drive: the separator alone is the root.
    if (n == 1)
        return text.getChar16(0) == kPathSeparator;
    if (n == 2)
        return text.getChar16(1) == u':';
    if (n == 3)
        return text.getChar16(1) == u':' && text.getChar16(2) == kPathSeparator;
    if (text.getChar16(0) != kPathSeparator || text.getChar16(1) != kPathSeparator)
        return false;
    // The share root is "\\server\share": the server up to the next "\", then the share.
    int32_t end = text.findNextChar16(2, kPathSeparator);
    if (end < 0)
        return true;
    end = text.findNextChar16(end + 1, kPathSeparator);
    if (end < 0)
        return true;
    // A second separator after the server is allowed only as the last character: "\\server\share\"
    // is a root, while "\\server\share\x" has text after it and is an ordinary path.
    return end == n - 1;
}

bool isNativeAbsoluteFolder(const ConstString& folder)
{
    const int32_t n = folder.length();
    if (n > 2 && folder.getChar16(0) == u'.' && folder.getChar16(1) == u'.')
        return false;
    if (n >= 1 && folder.getChar16(0) == kPathSeparator)
        return true;
    if (n < 2)
        return false;
    // No separator is asked for after the colon, because parse leaves a drive root as the folder
    // part "C:" without one.
    return isAsciiLetter(folder.getChar16(0)) && folder.getChar16(1) == u':';
}

FNPath::FNPath(uint16_t kind) { kind_ = kind; }

FNPath::FNPath(const ConstString& text, uint16_t kind)
{
    // The kind is set before parsing, since parse turns it into kFolder when the text is a root.
    kind_ = kind;
    parse(text);
}

// The parent's name becomes the last component of the new folder part: the parent "C:\a\" + "b"
// gives "C:\a\b\". A drive root has the folder part "C:" and no name, so the one separator added
// here makes "C:\".
FNPath::FNPath(const ConstString& name, const FPath& parent, uint16_t kind)
{
    kind_ = kind;
    setName(name);
    folder_ = parent.getFolder();
    folder_.append(parent.getName());
    folder_.appendChar16(kPathSeparator);
}

// The cached size comes along in a copy, unlike in assign.
FNPath::FNPath(const FNPath& other) : FPath(other), cachedSize_(other.cachedSize_) {}

FNPath::FNPath(IPath* source) { takeFromInterface(source); }

// The answer of makeRelative is dropped: for inputs it refuses, the path stays as the base class
// constructed it.
FNPath::FNPath(const FNPath* base, const FNPath* target) { makeRelative(base, target); }

FNPath::FNPath(const ConstString& name, int32_t standardFolder, uint16_t kind, const char16_t* subFolder,
               bool create)
{
    setName(name);
    kind_ = kind;
    setStandardFolder(standardFolder, subFolder, create);
}

// The split between folder part and name counts, not just the full text: "C:\a\" + "b" differs
// from "C:\a\b\" with an empty name. Kind and file type play no part. For null or another class
// the -1 means "not comparable", not "smaller". The searches in makeRelative rest on this order
// being 0 for the same folder.
int32_t FNPath::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FNPath", true))
        return -1;
    const FNPath& path = *static_cast<const FNPath*>(other);
    const int32_t order = folder_.compare(path.folder_, true);
    if (order != 0)
        return sign(order);
    return sign(name_.compare(path.name_, true));
}

bool FNPath::isEqual(const CmObject* other) const { return other == this || (other && compare(other) == 0); }

bool FNPath::isAbsolute() const { return isNativeAbsoluteFolder(folder_); }

bool FNPath::isRootText(const ConstString& text) const { return isNativeRootText(text); }

void FNPath::setPath(const ConstString& text, uint16_t kind)
{
    kind_ = kind;
    parse(text);
}

// Splits the text after its last separator. "c:/music/song.wav" becomes "C:\music\song.wav", whose
// last separator is at 8, so the folder part is "C:\music\" and the name is "song.wav". The file
// type is left as it was; updateFileType sets it from the new name.
void FNPath::parse(const ConstString& source)
{
    if (source.isEmpty())
        return;
    String text(source);
    // Must come before the tests below, which look for "\" alone.
    toBackslashes(text);
    if (text.length() >= 2 && text.getChar16(1) == u':' && isAsciiLetter(text.getChar16(0)))
        text.toUpperAt(0);
    if (text.length() >= 2 && text.getChar16(0) == u'.' && text.getChar16(1) == kPathSeparator)
        text.remove(0, 2);
    // Without this, "C:\music\" would end in an empty name instead of giving "C:\" and "music".
    // The length test keeps the POSIX root "\", which would otherwise become empty.
    if (text.length() > 1 && endsWithSeparator(text))
        text.remove(text.length() - 1, 1);
    // A root has no name, so the whole text goes into the folder part and the caller's kind is
    // overruled.
    if (isNativeRootText(text)) {
        folder_ = text;
        name_.assign16(u"");
        kind_ = kFolder;
        return;
    }
    const int32_t s = text.findPrevChar16(-1, kPathSeparator);
    // Directly below the POSIX root: "\home" gives the folder part "\" and the name "home".
    if (s == 0) {
        folder_.assign16(u"\\");
        text.extract(name_, 1);
    } else if (s < 0) {
        folder_.assign16(u"");
        name_ = text;
    } else {
        // The folder part keeps its closing separator. Code that joins the two parts, such as
        // getNativePath, adds none between them.
        text.extract(name_, s + 1);
        folder_.assign(text, s + 1);
    }
    name_.toWideString();
    folder_.toWideString();
}

void FNPath::getNativePath(char16_t* buffer) const
{
    const int32_t n = fullLength();
    // Emptied before the length test, so that a path that is too long leaves a terminated, empty
    // text. Callers tell the failure by the first character, as FNFileTreeIterator::next does; a
    // path without any text looks the same to them.
    buffer[0] = 0;
    // The length must stay below the buffer size, as the terminator takes the last place.
    if (n >= kNativeBufferSize)
        return;
    const int32_t folderLength = folder_.length();
    if (folderLength > 0)
        folder_.copyTo16(buffer);
    if (name_.length() > 0)
        name_.copyTo16(buffer + folderLength);
    buffer[n] = 0;
}

void FNPath::applyTypeExtension(bool replaceExisting)
{
    // A name that already matches its type is kept even when replacing was asked for.
    if (fileType_.hasContent() && extensionIndex(true) >= 0)
        return;
    const String& extension = fileType_.getExtension();
    if (extension.isEmpty())
        return;
    if (replaceExisting) {
        // The index is that of the first character after the dot, so the cut starts one earlier:
        // in "song.wav" it is 5, and removing from 4 leaves "song".
        const int32_t start = extensionIndex(false);
        if (start > 0)
            name_.remove(start - 1);
    }
    const int32_t limit = kMaxExtendedNameLength - extension.length();
    if (name_.length() > limit)
        name_.remove(limit < 0 ? 0 : limit);
    name_.appendChar16(u'.');
    name_.append(extension);
}

void FNPath::updateFileType(bool probeContent)
{
    // Cleared ahead of the folder test, so a path that became a folder loses the type it had as a
    // file.
    fileType_.clear();
    if (kind_ == kFolder)
        return;
    String extension;
    const bool hasExtension = getExtension(extension);
    const FFileType* found = hasExtension ? FFileType::findByExtension(extension) : nullptr;
    // The file is opened only when the extension did not settle the type. If it cannot be opened,
    // the type falls back to the extension below.
    if (!found && probeContent) {
        FNFileSystem& files = FNFileSystem::instance();
        if (FStream* stream = files.openStream(this, kStreamRead | kStreamShareRead, nullptr)) {
            found = FFileType::detectFromStream(*stream);
            files.closeStream(stream);
        }
    }
    if (found) {
        setFileType(*found);
        return;
    }
    // An unknown extension is kept in lower case: "take.XYZ" gets the type extension "xyz".
    if (hasExtension)
        extension.toLower();
    else
        extension.assign16(u"???");
    fileType_.setExtension(extension);
    fileType_.setUnixType(extension);
}

// The name and the folder part are repaired separately, because the folder part holds separators
// and a drive colon that must stay. With replacement 0 the folder "C:\a:b?\" becomes "C:\a_bS\".
bool FNPath::makeLegal(char16_t replacement)
{
    FNFileSystem::instance().makeValidName(name_, replacement, true);
    folder_.toWideString();
    bool driveSeen = false;
    for (int32_t i = 0, n = folder_.length(); i < n; ++i) {
        const char16_t c = folder_.getChar16(i);
        char16_t repaired = c;
        switch (c) {
        case u':':
            // The first colon is taken as that of the drive and kept; later ones are replaced. The
            // continue goes on with the loop, past the write below.
            if (!driveSeen) {
                driveSeen = true;
                continue;
            }
            repaired = replacement ? replacement : u'_';
            break;
        case u'?':
            repaired = replacement ? replacement : u'S';
            break;
        case u'*':
            repaired = replacement ? replacement : u'x';
            break;
        case u'/':
        case u'<':
        case u'>':
        case u'|':
        case u'"':
            repaired = replacement ? replacement : u'_';
            break;
        default:
            continue;
        }
        // One character for one, so the length taken before the loop stays right.
        folder_.setChar16(i, repaired);
    }
    return true;
}

void FNPath::assign(const FPath& other)
{
    if (&other == this)
        return;
    name_ = other.getName();
    kind_ = other.getKind();
    fileType_.assign(other.peekFileType());
    folder_ = other.getFolder();
}

// Starts from a copy of base and walks it up and down. With base "C:\a\b" and this path
// "..\c\x.wav", the ".." goes up to "C:\a", "c" goes down to "C:\a\c", and the name gives
// "C:\a\c\x.wav". The kind of base is not tested: it is used as a folder in any case.
FNPath* FNPath::resolve(const FNPath& base) const
{
    if (isAbsolute())
        return nullptr;
    FNPath* r = new (std::nothrow) FNPath(base);
    if (!r)
        return nullptr;
    // The copy brought the file type of base, but the result stands for this path.
    r->setFileType(fileType_);
    const int32_t n = folder_.length();
    int32_t i = 0;
    while (isDotDotGroup(folder_, i)) {
        r->ascend();
        i += 3;
    }
    // The remaining components; "." and ".." inside them are resolved here, so that the result
    // names the folder the system would reach and folder tests on it tell the truth.
    while (i < n) {
        int32_t end = folder_.findNextChar16(i, kPathSeparator);
        if (end < 0)
            end = n;
        String component;
        if (end > i)
            folder_.extract(component, i, end - i);
        // Empty components, as left by doubled separators, fall through both branches and are
        // skipped.
        if (component.compare(ConstString(u".."), false) == 0)
            r->ascend();
        else if (!component.isEmpty() && component.compare(ConstString(u"."), false) != 0)
            r->descend(component, kFolder);
        i = end + 1;
    }
    // makeRelative writes the name "." when target and base are the same, so the copy of base is
    // already the answer here.
    if (name_.isEmpty() || name_.compare(ConstString(u"."), false) == 0)
        return r;
    if (name_.compare(ConstString(u".."), false) == 0) {
        r->ascend();
        return r;
    }
    // The components before were entered as folders; the last one takes this path's own kind.
    r->descend(name_, kind_);
    return r;
}

bool FNPath::makeAbsolute(const FNPath& base)
{
    FNPath* resolved = resolve(base);
    // Null stands for an absolute path as well as for lack of memory; either way this path is
    // unchanged.
    if (!resolved)
        return false;
    assign(*resolved);
    resolved->release();
    return true;
}

// Climbs from the target's folder (q) and, for each step, from base (p), until both are the same
// folder. For base "C:\a\b" and target "C:\a\c\x.wav", q starts at "C:\a\c" and climbs to "C:\a",
// collecting "c\"; p reaches "C:\a" after one step. The result is the folder part "..\c\" with the
// name "x.wav". The inputs refused at the top leave this path unchanged.
bool FNPath::makeRelative(const FNPath* base, const FNPath* target)
{
    if (!base || !target || !base->isFolder() || !target->isAbsolute())
        return false;
    auto takeTarget = [&]() {
        assign(*target);
        return true;
    };
    auto finish = [&](const String& relative, int32_t upLevels) {
        String folder;
        for (int32_t k = 0; k < upLevels; ++k)
            folder.append16(u"..\\");
        folder.append(relative);
        folder_ = folder;
        folder_.toWideString();
        name_ = target->name_;
        kind_ = target->kind_;
        fileType_.assign(target->fileType_);
        return true;
    };
    // The climb starts at the target's parent and would miss this case. The name "." keeps the
    // result from being an empty path, and resolve reads it back as base.
    if (target->compare(base) == 0) {
        folder_.assign16(u"");
        name_.assign16(u".");
        kind_ = target->kind_;
        fileType_.assign(target->fileType_);
        return true;
    }
    FNPath q(*target);
    q.ascend();
    // Taken once, before q climbs: it tells whether the target lies directly in a root, where q
    // has nowhere to go and one pass over p decides.
    const bool qRoot = q.isRoot();
    String relative(u"");
    // The target lies directly in base: "C:\a\x.wav" seen from "C:\a" is just "x.wav".
    if (q.compare(base) == 0)
        return finish(relative, 0);
    for (;;) {
        if (!qRoot) {
            // The climb meets the components from last to first, so each goes in front of those
            // collected before.
            String piece(q.name_);
            piece.appendChar16(kPathSeparator);
            piece.append(relative);
            relative = piece;
            // q cannot climb further and no folder above base matched, as with two different
            // drives: the target is taken whole.
            if (!q.ascend())
                return takeTarget();
        }
        // Begins again at base for each q, so the first match is the deepest shared folder and the
        // result has the fewest "..\" groups.
        FNPath p(*base);
        int32_t n = 0;
        if (q.compare(&p) == 0)
            return finish(relative, n);
        for (;;) {
            // No folder above base matches this q. If q can still climb, the outer loop tries one
            // level higher.
            if (p.isRoot()) {
                if (qRoot)
                    return takeTarget();
                break;
            }
            p.ascend();
            ++n;
            if (q.compare(&p) == 0)
                return finish(relative, n);
        }
    }
}

bool FNPath::makeRelativeTo(const FNPath& base)
{
    if (!isAbsolute())
        return false;
    // The target has to be a copy, as makeRelative overwrites this path.
    const FNPath target(*this);
    return makeRelative(&base, &target);
}

int32_t FNPath::countUpLevels() const
{
    int32_t count = 0;
    // Each group takes three characters, so "..\..\x\" gives 2. Counting stops at the first other
    // component: "a\..\" gives 0.
    while (isDotDotGroup(folder_, count * 3))
        ++count;
    return count;
}

FNPath* FNPath::fromPathOrUrl(FUnknown* object)
{
    if (FNPath* path = castToFNPath(object)) {
        // The caller owns one reference whichever way the path was found: here it is added, below
        // it is the one the conversion returned.
        path->addRef();
        return path;
    }
    IPtr<UrlPathConverter> converter = IPtr<UrlPathConverter>::adopt(new (std::nothrow) UrlPathConverter);
    if (!converter || converter->canConvert(object, "FNPath") != kResultOk)
        return nullptr;
    FUnknown* converted = converter->convert(object, "FNPath");
    FNPath* path = castToFNPath(converted);
    // A converted object of another class is not handed out, so its reference is given back here.
    if (!path && converted)
        converted->release();
    return path;
}

namespace {

// The text's UTF-8 form, each byte a native name holds outside UTF-8 as a replacement character.
std::string plainUtf8(const ConstString& text)
{
    String wide(text);
    wide.toWideString();
    // One 16-bit unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its two
    // units. The extra byte keeps the buffer from being empty for an empty text.
    std::string bytes(size_t(wide.length()) * 3 + 1, '\0');
    const int32_t written = wideToMultiByte(kCodePageUtf8, wide.text16(), wide.length(), bytes.data(),
                                            int32_t(bytes.size()));
    bytes.resize(written > 0 ? size_t(written) : 0);
    return bytes;
}

// A text value holds a name's bytes outside UTF-8 as replacement characters, in every attribute
// form (an attribute document takes no such byte). Beside a text that holds such bytes, the
// stored bytes of its native names go under the added key, which older readers pass over.
void storeNativeBytes(FAttributes& attributes, const char* key, const String& text)
{
    if (!text.isWide())
        return;
    std::string bytes;
    FNFileSystem::textToStoredBytes(text, bytes);
    // Where both forms agree, the text alone brings back the name, and no key is written.
    if (!bytes.empty() && bytes != plainUtf8(text))
        attributes.setBinary(key, bytes.data(), int32_t(bytes.size()), true);
}

// The text of the stored bytes under the key, where they are those of the stored text: a text
// changed without them (by a writer that does not know the key) is kept as it is.
void restoreNativeBytes(const FAttributes& attributes, const char* key, String& text)
{
    const void* data = attributes.getBinaryData(key);
    const uint32_t size = attributes.getBinarySize(key);
    // The limit also keeps the size within the int32_t it is cast to below.
    if (!data || size == 0 || size > uint32_t(kMaxArchivedStringBytes))
        return;
    String native;
    FNFileSystem::storedBytesToText(static_cast<const char*>(data), int32_t(size), native);
    // Both sides are compared with replacement characters in place of the foreign bytes, since the
    // stored text has already lost them. If the text was edited to another name, the forms differ
    // and the old bytes are ignored.
    if (plainUtf8(native) == plainUtf8(text))
        text = native;
}

} // namespace

bool FNPath::store(FAttributes& attributes) const
{
    if (!name_.isEmpty()) {
        attributes.setString("Name", name_, true);
        storeNativeBytes(attributes, kNameBytesKey, name_);
    }
    if (!folder_.isEmpty()) {
        attributes.setString("Path", folder_, true);
        storeNativeBytes(attributes, kPathBytesKey, folder_);
    }
    // Left out for a plain file, as restore starts from kFile.
    if (kind_ != kFile)
        attributes.setInt("Type", kind_);
    if (!isFolder() && fileType_.hasContent()) {
        FAttributes* typeAttributes = new (std::nothrow) FAttributes;
        if (typeAttributes) {
            fileType_.store(*typeAttributes);
            attributes.setObject("FileType", typeAttributes, true);
        }
    }
    return true;
}

bool FNPath::restore(const FAttributes& attributes)
{
    // store leaves out empty texts, so the old ones are cleared rather than kept for a missing
    // key.
    name_.assign16(u"");
    folder_.assign16(u"");
    attributes.getString("Name", name_);
    attributes.getString("Path", folder_);
    name_.toWideString();
    folder_.toWideString();
    // Has to come before the separators are converted below, because the bytes are compared with
    // the texts as they were stored.
    restoreNativeBytes(attributes, kNameBytesKey, name_);
    restoreNativeBytes(attributes, kPathBytesKey, folder_);
    uint16_t kind = kFile;
    attributes.getUInt16("Type", kind);
    kind_ = kind;
    if (!isFolder()) {
        if (const FAttributes* typeAttributes = attributes.getAttributes("FileType"))
            fileType_.restore(*typeAttributes);
    }
    int32_t separatorKind = 1;
    attributes.getInt32("PathType", separatorKind);
    if (separatorKind != 1)
        toBackslashes(folder_);
    // Restores the rule that a folder part before a name ends in a separator: "C:\music" with
    // "a.wav" becomes "C:\music\". With an empty name a root such as "C:" stays as it is.
    if (!folder_.isEmpty() && !endsWithSeparator(folder_) && !name_.isEmpty())
        folder_.appendChar16(kPathSeparator);
    return true;
}

namespace {

// A folder or name in the archive's string form: a 16-bit text as the bytes of its native names,
// so that a name outside UTF-8 keeps its own bytes; an 8-bit text as every string.
bool writeStoredText(FStreamer& streamer, const String& text)
{
    if (!text.isWide() || text.isEmpty())
        return writeArchivedString(streamer, text);
    std::string bytes;
    FNFileSystem::textToStoredBytes(text, bytes);
    // The text is not empty here, so a conversion that yields no bytes is a failure and nothing is
    // written for it.
    return !bytes.empty() && writeArchivedUtf8(streamer, bytes.data(), int32_t(bytes.size()));
}

bool readStoredText(FStreamer& streamer, String& text)
{
    std::vector<char> buffer;
    ArchivedBytes bytes;
    if (!readArchivedBytes(streamer, buffer, bytes))
        return false;
    // The flag stored with the bytes tells which branch of writeStoredText, or of an ordinary
    // string writer, they came from.
    if (!bytes.utf8)
        return assignArchivedBytes(text, bytes);
    FNFileSystem::storedBytesToText(bytes.text, bytes.length, text);
    return true;
}

} // namespace

bool FNPath::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // The order is the stored form and must match readBinary. The format number stands before the
    // folder part because it decides how that part is read. The chain stops at the first failed
    // write.
    bool ok = writeStoredText(streamer, name_) && fileType_.writeBinary(archive) && streamer.writeInt32(1)
              && streamer.writeInt16(int16_t(kind_)) && writeStoredText(streamer, folder_);
    return ok && archive.getResult() == 0;
}

bool FNPath::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    // Emptied at the start, because format 0 brings no folder part and the old one would stay.
    // When a read fails later, the parts read so far remain in the path.
    folder_.assign16(u"");
    if (!readStoredText(streamer, name_) || !fileType_.readBinary(archive))
        return false;
    name_.toWideString();
    int32_t format = -1;
    if (!streamer.readInt32(format))
        return false;
    int16_t kind = 0;
    if (!streamer.readInt16(kind))
        return false;
    // Back to the unsigned kind that writeBinary cast to int16_t; the two casts together keep all
    // 16 bits.
    kind_ = uint16_t(kind);
    bool ok = true;
    switch (format) {
    // The values are read only to step over them, 2 + 4 + 2 + 32 = 40 bytes, so that the stream
    // stands at whatever follows the path.
    case 0: {
        int16_t a = 0;
        int32_t b = 0;
        uint8_t skipped[32];
        ok = streamer.readInt16(a) && streamer.readInt32(b) && streamer.readInt16(a)
             && streamer.readRaw(skipped, sizeof(skipped)) == int64_t(sizeof(skipped));
        break;
    }
    case 1:
        ok = readStoredText(streamer, folder_);
        break;
    case 2:
        ok = readStoredText(streamer, folder_);
        toBackslashes(folder_);
        break;
    default:
        // A form this reader does not know: what follows cannot be found.
        ok = false;
        break;
    }
    folder_.toWideString();
    // The same rule as in restore, applied after the switch so that it covers the formats with a
    // folder part alike.
    if (!folder_.isEmpty() && !endsWithSeparator(folder_) && !name_.isEmpty())
        folder_.appendChar16(kPathSeparator);
    return ok;
}

} // namespace vorn
