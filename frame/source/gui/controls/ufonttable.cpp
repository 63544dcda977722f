// UFontDesc's equality by face and binary form, and the font table's lists and look-ups.
#include "gui/controls/ufonttable.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "gui/values/ustringvalue.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace vorn {

namespace {

// Turns the operating system's list of faces into sorted UFontDesc objects and gives numbers to
// the faces in use. The constructors pass the list to fill, which sorts it into installed_ and
// picks the default font; the look-ups then scan that array from the front. useFont and
// addUsedFont append to used_, where an entry's position is its font number, and fillFontList
// joins both arrays into one list for the user. installed_ takes over the creation reference of a
// font and used_ adds its own, so one object can stand in both.
constexpr const char16_t* kDefaultFace = u"Arial";
constexpr const char16_t* kSeparator = u"~-~";

FUnknown* createFontDesc()
{
    return static_cast<CmObject*>(new UFontDesc());
}

UFontTable* gFontTable = nullptr;

bool isFont(const CmObject* other)
{
    return other && other->isTypeOf(UFont::metaClass.className);
}

bool isTrueTypeFile(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // Only A to Z are folded, so "X.TTF" passes and the result does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".ttf";
}

} // namespace

MetaClass UFontDesc::metaClass("UFontDesc", &createFontDesc, nullptr, &UFont::metaClass, 0);

UFontDesc::UFontDesc(int32_t charSetWord, const char16_t* faceName)
{
    size = 12;
    flags = 0;
    color = UColor(uint32_t(0));
    familyCode = charSetWord;
    face = ConstString(faceName ? faceName : u"");
}

bool UFontDesc::isEqual(const CmObject* other) const
{
    return isFont(other) && face.compare(static_cast<const UFont*>(other)->face) == 0;
}

int32_t UFontDesc::compare(const CmObject* other) const
{
    if (!isFont(other))
        return -1;
    const int32_t order = face.compare(static_cast<const UFont*>(other)->face);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool UFontDesc::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t word = 0;
    String name;
    // Both fields are read into locals first, so a record that breaks off after the word leaves
    // the font as it was.
    if (!streamer.readInt32(word) || !readArchivedString(streamer, name))
        return false;
    // The replacement is made on reading only; writeBinary stores the face the font then has, so a
    // record read with the old name is written back with the new one.
    setFace(word, name.compare(ConstString(kLegacyNotationFace)) == 0 ? kLegacyNotationReplacement : name.text16());
    return true;
}

bool UFontDesc::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return streamer.writeInt32(familyCode) && writeArchivedString(streamer, face);
}

UFontTable* UFontTable::instance()
{
    // The shutdown test keeps a late caller from building a new table once the old one is
    // released; a table that still exists is answered even then.
    if (!gFontTable && !isShuttingDown()) {
        gFontTable = new (std::nothrow) UFontTable();
        if (gFontTable)
            addSingleton(&gFontTable);
    }
    return gFontTable;
}

std::vector<std::string> UFontTable::privateFontFiles(const FNPath& programFolder)
{
    std::vector<std::string> files;
    // The system's own text of the folder: the path's text has the portable separators.
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(programFolder, native))
        return files;
    std::error_code error;
    const std::filesystem::path fonts = std::filesystem::path(native) / "Fonts";
    // A missing folder sets the error and the loop never starts. Inside the loop, increment
    // overwrites an error left by is_regular_file, so an unreadable entry is skipped while a
    // failed step ends the walk.
    for (std::filesystem::directory_iterator it(fonts, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && isTrueTypeFile(it->path()))
            files.push_back(it->path().string());
    }
    return files;
}

// The private files are registered before the faces are enumerated, so that their faces can be in
// the list. The registering call stands left of the "or": on the right it would be skipped after
// the first file that succeeded.
UFontTable::UFontTable()
{
    installed_.setOwnership(CmContainer::kTakesOver);
    used_.setOwnership(CmContainer::kAddsReference);
    if (!hasApplicationFolders())
        initApplicationFolders();
    // A file the platform refuses is skipped.
    for (const std::string& file : privateFontFiles(getProgramFolder()))
        privateFonts_ = osAddPrivateFontFile(file) || privateFonts_;
    fill(osEnumerateFontFaces());
}

UFontTable::UFontTable(const std::vector<OsFontFace>& faces)
{
    installed_.setOwnership(CmContainer::kTakesOver);
    used_.setOwnership(CmContainer::kAddsReference);
    fill(faces);
}

// The default font is looked up by its index, so that it points into this table's own array.
// privateFonts_ stays false in the copy, which leaves the unregistering to the table that
// registered the files.
UFontTable::UFontTable(const UFontTable& other) : CmObject(other), installed_(other.installed_), used_(other.used_)
{
    if (other.defaultFont_)
        defaultFont_ = getFont(other.installed_.indexOfObject(other.defaultFont_));
}

UFontTable::~UFontTable()
{
    used_.removeAll();
    if (privateFonts_)
        osRemovePrivateFonts();
}

void UFontTable::fill(const std::vector<OsFontFace>& faces)
{
    std::vector<UFontDesc*> fonts;
    fonts.reserve(faces.size());
    for (const OsFontFace& entry : faces) {
        String name;
        name.assignUtf8(entry.face.c_str());
        if (UFontDesc* font = new (std::nothrow) UFontDesc(entry.charSetWord, name.text16()))
            fonts.push_back(font);
    }
    // The sort is stable, so entries with the same face keep the order in which they came, and the
    // look-ups, which stop at the first match, answer the earliest of them.
    std::stable_sort(fonts.begin(), fonts.end(), [](const UFontDesc* a, const UFontDesc* b) { return a->compare(b) < 0; });
    for (UFontDesc* font : fonts) {
        // A successful add hands the creation reference to installed_; after a failed one it is
        // still held here and must be given up.
        if (!installed_.add(font)) {
            font->release();
            continue;
        }
        if (!defaultFont_ && font->face.compare(ConstString(kDefaultFace)) == 0)
            defaultFont_ = font;
    }
}

UFontDesc* UFontTable::getFont(int32_t index) const
{
    return index >= 0 && index < installed_.count() ? static_cast<UFontDesc*>(installed_.at(index)) : nullptr;
}

UFontDesc* UFontTable::findFont(const ConstString& name) const
{
    for (int32_t i = 0; i < installed_.count(); ++i) {
        if (getFont(i)->face.compare(name, true) == 0)
            return getFont(i);
    }
    // The second pass runs only when no whole name matched. With "Arial" and "Arial Black"
    // installed, "Arial Black" is found by the first pass, but "Arial Black Bold" gives "Arial",
    // which sorts first and is also contained in the name.
    for (int32_t i = 0; i < installed_.count(); ++i) {
        const String& face = getFont(i)->face;
        if (!face.isEmpty() && name.findNext(0, face, -1, true) >= 0)
            return getFont(i);
    }
    return nullptr;
}

int32_t UFontTable::indexOfFont(const char16_t* face) const
{
    if (!face || !*face)
        return -1;
    for (int32_t i = 0; i < installed_.count(); ++i) {
        if (getFont(i)->face.compare(ConstString(face)) == 0)
            return i;
    }
    return -1;
}

int32_t UFontTable::useFont(const char16_t* face)
{
    if (!face || !*face)
        return 0;
    const int32_t index = indexOfFont(face);
    if (index >= 0)
        return addUsedFont(getFont(index));
    UFontDesc* font = new (std::nothrow) UFontDesc(0, face);
    if (!font)
        return 0;
    // used_ adds a reference of its own, so the creation reference is released. Two calls with the
    // same uninstalled face on an empty list make entries 0 and 1, and both answer 0.
    used_.add(font);
    font->release();
    return firstUsedIndex(*font);
}

int32_t UFontTable::useFontLike(const UFont& font)
{
    if (font.face.isEmpty())
        return 0;
    return useFont(font.face.text16());
}

int32_t UFontTable::addUsedFont(UFontDesc* font)
{
    if (!font)
        return -1;
    // The announcement is made only when the list grows; entering a known face again just answers
    // its number.
    if (firstUsedIndex(*font) < 0) {
        used_.add(font);
        changed(kMsgChanged);
    }
    return firstUsedIndex(*font);
}

int32_t UFontTable::firstUsedIndex(const UFont& font) const
{
    for (int32_t i = 0; i < used_.count(); ++i) {
        if (static_cast<const UFont*>(used_.at(i))->face.compare(font.face) == 0)
            return i;
    }
    return -1;
}

UFontDesc* UFontTable::getUsedFont(int32_t number) const
{
    return number >= 0 && number < used_.count() ? static_cast<UFontDesc*>(used_.at(number)) : nullptr;
}

bool UFontTable::clearUsedFonts()
{
    // Numbers given out before this call no longer hold. Installed fonts live on through the
    // reference in installed_.
    used_.removeAll();
    return true;
}

void UFontTable::fillFontList(UStringListValue& list, UFontTableFilter* filter) const
{
    for (int32_t i = 0; i < used_.count(); ++i) {
        UFontDesc* font = getUsedFont(i);
        // A used face that is not installed is left out, as the list offers only what can be
        // chosen here. An installed used face appears twice, above the separator and in its sorted
        // place below.
        if (indexOfFont(font->face.text16()) >= 0 && (!filter || filter->accept(*font)))
            list.add(font->face.text16());
    }
    if (list.count() > 0)
        list.add(kSeparator);
    for (int32_t i = 0; i < installed_.count(); ++i) {
        UFontDesc* font = getFont(i);
        if (!filter || filter->accept(*font))
            list.add(font->face.text16());
    }
}

} // namespace vorn
