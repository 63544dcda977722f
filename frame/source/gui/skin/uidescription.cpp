// UIDescription: the section accessors, the lookups by name, and loading, merging and writing.
#include "gui/skin/uidescription.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "collect/fattributes.h"
#include "collect/fstoredobject.h"
#include "collect/fstream.h"
#include "collect/fxmlattributearchive.h"
#include "collect/utranslator.h"
#include "gui/app/ucursor.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/msregion.h"
#include "gui/skin/fbitmapfontnode.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/fresnode.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/upropertycollection.h"
#include "gui/skin/uscheme.h"
#include "gui/skin/uskinvalidator.h"
#include "gui/uprogresshook.h"
#include "storage/fbufferedstream.h"
#include "storage/fcompressionstream.h"
#include "storage/ffilesystem.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"
#include "storage/fxmlwriter.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

namespace vorn {

namespace {

// Loads a skin description from its file, merges the descriptions it includes into it, and hands
// out bitmaps, fonts, colours and other items by name. load() parses one file, calls itself for
// each include and merges the result; only level 0 validates the whole and resolves the templates.
// The parsed elements hang under root_ in sections, and a lookup fetches its section and searches
// the children. Bitmap collections, bitmap fonts, property collections and shapes are built on
// first request and kept in their node, so later requests get the same object. writeXml walks the
// same tree to write it back.
FUnknown* createDescription()
{
    return static_cast<CmObject*>(new UIDescription());
}

// Shared by all descriptions and read by writeXml. 0 writes the sections with no element around
// them and the children of the templates section in place of that section, 1 adds an enclosing
// skin element, and 2 or more also keeps the templates section as an element.
int32_t gWritingMode = 0;

// Translation files above this size are not read into memory.
constexpr int64_t kMaxTranslationFileBytes = int64_t(1) << 28;

bool isEmptyName(const char* name)
{
    return !name || !*name;
}

// The children of a section, for moving them out of it.
std::vector<FTagNode*> childrenOf(const FTagNode* section)
{
    // The pointers are copied because merge removes each child from the section as it goes. An
    // index into the live section would skip elements: with child 0 removed, the former child 1
    // becomes child 0 while the index moves on to 1. A null section gives an empty list.
    std::vector<FTagNode*> children;
    for (int32_t i = 0; section && i < section->countChildren(); ++i)
        children.push_back(section->getChild(i));
    return children;
}

} // namespace

MetaClass UIDescription::metaClass("UIDescription", &createDescription, nullptr, &CmObject::metaClass);

UIDescription::UIDescription()
{
    FTagNode* root = FSkinNode::create();
    root_ = static_cast<FSkinNode*>(root);
    // root_ stays null when no root could be made, so the methods test it before they use it.
    if (root_)
        root_->setOwner(this);
}

// For callers that need no reason for a failure: they just get null. resetScheme takes the default
// given in the class declaration.
UIDescription* UIDescription::load(FFileSystem* fileSystem, const FPath& path, int32_t level)
{
    return load(fileSystem, path, level, nullptr);
}

// Answers a description the caller has to release, or null with failure filled in when one was
// passed. level is the depth of includes: 0 is the file asked for, and each include is loaded one
// level deeper. The checks that need the complete tree wait until level 0 has merged its includes.
UIDescription* UIDescription::load(FFileSystem* fileSystem, const FPath& path, int32_t level, LoadFailure* failure,
                                  bool resetScheme)
{
    // Lets a failing step record its reason and return null in one statement. The file recorded is
    // the path of this very call, so a fault inside an include names the include and not the file
    // that includes it.
    auto fail = [&](const char16_t* error, const String* line) -> UIDescription* {
        if (failure) {
            failure->error.assign16(error ? error : u"");
            failure->line = line ? *line : String();
            path.getFullPath(failure->file);
        }
        return nullptr;
    };
    // Files that include each other add one level each round, so this bound is what ends such a
    // chain: levels 0 to kMaxNesting - 1 are loaded, the next one is refused.
    if (!fileSystem || level < 0 || level >= kMaxNesting)
        return fail(u"Includes nest too deep.", nullptr);
    FPath file(path);
    FStream* stream = fileSystem->openStream(&file, kStreamRead | kStreamShareRead, nullptr);
    if (!stream)
        return fail(u"The file could not be opened.", nullptr);
    // The parse reads colours and sizes from the default scheme and writes the scheme sections
    // into it, so it is reset (when asked) before; a load that fails puts back what it held.
    USchemeResetScope schemeReset(level == 0 ? UDelegatingScheme::getDefaultScheme() : nullptr, resetScheme);
    UIDescription* description = nullptr;
    String parseError;
    String parseLine;
    {
        // A description stored compressed is decompressed into memory first when its size is
        // known; damaged data, or data of another size than recorded, fails the load, also
        // when it is found while the compressed stream is parsed directly.
        DecompressedCopy copy(stream);
        if (copy.isOk()) {
            UIDescriptionParser parser(copy.getStream(), fileSystem);
            if (parser.parseDescription()) {
                // The description has to be taken out of the parser here, because the parser ends
                // with this block.
                description = parser.takeDescription(false);
            } else {
                // The error is copied while the parser still exists; it is reported only after the
                // stream is closed.
                parseError.assign16(parser.errorText() ? parser.errorText() : u"");
                parser.lineText(parseLine);
            }
        }
        // Asked a second time, since damage may show only while the parser reads. Even a finished
        // parse is dropped then, and the read error replaces whatever parse error the damaged data
        // caused.
        if (!copy.isOk()) {
            if (description)
                description->release();
            description = nullptr;
            parseError.assign16(u"The file could not be read.");
            parseLine = String();
        }
    }
    // Closed after the block above, when the copy made over the stream is gone, and before the
    // test below, so that success and failure both close it.
    fileSystem->closeStream(stream);
    if (!description)
        return fail(parseError.text16(), &parseLine);
    // Has to come before this description is merged into another: merge asks it for
    // getSourceFile(0), which is the path set here.
    description->setFileSystem(fileSystem, &path);
    if (isSkinOptionSet(kSkinIncludes)) {
        // The list is filled once, before the first merge. merge moves the header children of an
        // included description into this one, its include elements too, and those were already
        // loaded at their own level; collecting again after a merge would load them twice.
        std::vector<IPtr<FPath>> includes;
        description->collectIncludes(includes);
        for (const IPtr<FPath>& include : includes) {
            String text;
            include->getFullPath(text);
            // A relative include lies beside the including file.
            String full(text.getChar16(0) == kPathSeparator ? String() : String(path.getFolder()));
            // The include's text follows the folder directly; no separator is put between them.
            // For an absolute include the text before it is empty.
            full.append(text);
            // The nested call writes to the same failure record, so on null that record already
            // names the included file and its error, and only the description built so far is left
            // to release. Above level 0 the reset scope gets no scheme, so the colours and sizes
            // read so far stay.
            UIDescription* included = load(fileSystem, FPath(full, kFile), level + 1, failure);
            if (!included) {
                description->release();
                return nullptr;
            }
            // merge releases the included description, so it must not be released or used after
            // this.
            description->merge(included);
        }
    }
    if (level == 0) {
        // A local record, because the validator needs one even when the caller passed none.
        LoadFailure fault;
        if (!USkinValidator::check(*description, fault)) {
            if (failure)
                *failure = fault;
            description->release();
            return nullptr;
        }
        // Runs only on a description that passed the check, with the templates of its includes
        // already in place.
        description->resolveTemplates();
    }
    // Stands after the last step that can fail. Without it the scope would undo a good load just
    // as it undoes a failed one.
    schemeReset.keep();
    return description;
}

// File 0 is the description's own file; higher numbers count from 1 into mergedFiles_, so 1
// answers its entry 0. A negative number or one past the end gives an empty text.
String UIDescription::getSourceFile(int32_t file) const
{
    String text;
    if (file == 0)
        path_.getFullPath(text);
    else if (file > 0 && size_t(file) <= mergedFiles_.size())
        text = mergedFiles_[size_t(file) - 1];
    return text;
}

void UIDescription::noteUnknownElement(const char* tag, int32_t line)
{
    try {
        // File number 0 stands for this description's own file; merge shifts it when the note
        // moves to an including description.
        unknownElements_.push_back(UnknownElement{tag ? tag : "", 0, line});
    } catch (const std::bad_alloc&) {
        // Without memory for the note the element is dropped as before.
    }
}

UIDescription::~UIDescription()
{
    delete root_;
    if (fileSystem_)
        fileSystem_->release();
}

void UIDescription::setFileSystem(FFileSystem* fileSystem, const FPath* path)
{
    // The new file system gets its reference before the old one loses its own, so setting the same
    // one again cannot free it in between.
    if (fileSystem)
        fileSystem->addRef();
    if (fileSystem_)
        fileSystem_->release();
    fileSystem_ = fileSystem;
    if (path)
        path_.assign(*path);
    else
        path_.assign(FPath());
}

FTagNode* UIDescription::getRootSection(int32_t kind)
{
    return root_ ? root_->getSection(kind) : nullptr;
}

// The lookup asks with kTagUnknown and may find a child of another kind, so the kind is tested
// afterwards.
FTagNode* UIDescription::findTemplate(const char* name)
{
    FTagNode* templates = getRootSection(kTagTemplates);
    FTagNode* found = templates ? templates->lookupChild(name, kTagUnknown) : nullptr;
    return found && found->getKind() == kTagTemplate ? found : nullptr;
}

FTagNode* UIDescription::findResource(const char* name)
{
    FTagNode* resources = getRootSection(kTagResources);
    return resources ? resources->lookupChild(name, kTagBitmap) : nullptr;
}

UBitmap* UIDescription::getBitmap(const char* name, bool create)
{
    if (isEmptyName(name))
        return nullptr;
    return makeResourceBitmap(this, findResource(name), create);
}

UBitmapCollection* UIDescription::getBitmapCollection(const char* name)
{
    FTagNode* resources = getRootSection(kTagResources);
    FTagNode* element = resources ? resources->lookupChild(name, kTagBitmapCollection) : nullptr;
    return element ? buildCollection(element) : nullptr;
}

// Children whose bitmap cannot be made are left out. The collection is created with the first
// usable bitmap; without one the node keeps null, and the next request tries again. loadResources
// calls this directly, as it has the element and needs no lookup by name.
UBitmapCollection* UIDescription::buildCollection(FTagNode* element)
{
    auto* node = static_cast<FBitmapCollectionNode*>(element);
    if (node->getCollection())
        return node->getCollection();
    UBitmapCollection* collection = nullptr;
    for (int32_t i = 0; i < node->countChildren(); ++i) {
        FTagNode* child = node->getChild(i);
        UBitmap* bitmap = makeResourceBitmap(this, child, true);
        if (!bitmap)
            continue;
        // This reference is meant for the collection. It is given back below when the collection
        // could not be created or did not accept the bitmap.
        bitmap->addRef();
        if (!collection) {
            collection = new (std::nothrow) UBitmapCollection(bitmap, child->getName().text8());
            if (!collection) {
                bitmap->release();
                return nullptr;
            }
        } else if (!collection->add(bitmap, child->getName().text8())) {
            bitmap->release();
        }
    }
    node->setCollection(collection);
    return collection;
}

UBitmapFont* UIDescription::getBitmapFont(const char* name)
{
    FTagNode* resources = getRootSection(kTagResources);
    FTagNode* element = resources && !isEmptyName(name) ? resources->findChild(name, kTagBitmapFont, false) : nullptr;
    return element && element->getKind() == kTagBitmapFont ? buildBitmapFont(element) : nullptr;
}

UBitmapFont* UIDescription::buildBitmapFont(FTagNode* element)
{
    auto* node = static_cast<FBitmapFontNode*>(element);
    if (node->getFont())
        return node->getFont();
    // Works on a copy, because the conversion changes the string in place and the node's own text
    // has to stay as it is.
    String bitmapName(node->getBitmapName());
    bitmapName.toMultiByte(kCodePageUtf8);
    UBitmap* bitmap = getBitmap(bitmapName.text8(), true);
    if (!bitmap)
        return nullptr;
    String chars(node->getChars());
    chars.toWideString(kCodePageUtf8);
    UBitmapFont* font = createBitmapFont(bitmap, chars.text16(), node->getColumns(), node->getGivenWidth());
    if (!font)
        return nullptr;
    CharWidthSetter setter;
    setter.setWidth = [font](uint8_t character, int32_t width) {
        // The font takes 16-bit widths, so the value is clamped first: 40000 becomes 32767, where
        // a plain cast would wrap it to -25536.
        font->setCharWidth(char16_t(character), int16_t(std::clamp<int32_t>(width, INT16_MIN, INT16_MAX)));
    };
    setter.setFactor = [font](uint8_t character, float factor) { font->setCharWidthFactor(char16_t(character), factor); };
    applyCharWidths(*node, setter);
    // Without a "fallback" text the fallback is a default font: texts the cells cannot show are
    // still drawn in it, not as the cells of their characters' low bytes.
    font->setFallback(makeFallbackFont(*node));
    node->setFont(font);
    // Gives up the reference from the creation; from here on the node's hold on the font keeps the
    // returned pointer valid.
    font->release();
    return font;
}

UPropertyCollection* UIDescription::getPropertyCollection(const char* name)
{
    FTagNode* resources = getRootSection(kTagResources);
    FTagNode* element = resources ? resources->lookupChild(name, kTagPropertyCollection) : nullptr;
    if (!element)
        return nullptr;
    auto* node = static_cast<FPropertyCollectionNode*>(element);
    // Conditions are judged only while the collection is built. Once it is kept here, a condition
    // whose outcome changes no longer alters it.
    if (node->getCollection())
        return node->getCollection();
    UIWizard* wizard = UIWizard::getGlobal();
    for (int32_t i = 0; i < node->countChildren(); ++i) {
        FTagNode* child = node->getChild(i);
        if (!child->isKind(kTagProperty))
            continue;
        const FString& condition = static_cast<FPropertyNode*>(child)->getCondition();
        // A property without a condition always counts. One with a condition needs a wizard to
        // judge it, so without a wizard it is left out.
        if (!condition.isEmpty() && !(wizard && wizard->evaluateCondition(condition.text8(), nullptr)))
            continue;
        // Made on the first property that qualifies: without one the request is walked again.
        if (!node->getCollection()) {
            auto* collection = new (std::nothrow) UPropertyCollection;
            if (!collection)
                return nullptr;
            collection->setName(node->getName());
            node->setCollection(collection);
        }
        node->getCollection()->addProperty(child->getName(), child->getData());
    }
    return node->getCollection();
}

FTagNode* UIDescription::findShape(const char* name)
{
    FTagNode* resources = getRootSection(kTagResources);
    return resources ? resources->lookupChild(name, kTagShape) : nullptr;
}

IPlatformRegion* UIDescription::getShape(const char* name)
{
    FTagNode* found = findShape(name);
    if (!found || found->getKind() != kTagShape)
        return nullptr;
    auto* node = static_cast<FShapeNode*>(found);
    // A shape element without children answers null and builds nothing. One with children is built
    // once and kept, even if none of its areas gave a region.
    if (node->getShape() || node->countChildren() == 0)
        return node->getShape();
    auto* shape = new MsWindowShape;
    for (int32_t i = 0; i < node->countChildren(); ++i) {
        FTagNode* child = node->getChild(i);
        if (!child || child->getKind() != kTagArea)
            continue;
        auto* area = static_cast<FAreaNode*>(child);
        const std::string bitmap = area->getBitmapName().text8();
        if (MsRegion* region = maskRegion(bitmap.c_str())) {
            const UPoint offset(area->getOffset());
            shape->addPart(region, uint32_t(area->getAttachment()), &offset);
            // maskRegion made the region for this caller, so its reference is given back once the
            // part is added.
            region->release();
        }
    }
    node->setShape(shape);
    return shape;
}

// Answers a new region the caller has to release, or null. The mask text is parsed before the
// bitmap is asked for, so an element without a usable mask colour does not cause its bitmap to be
// made.
MsRegion* UIDescription::maskRegion(const char* bitmapName)
{
    FTagNode* element = isEmptyName(bitmapName) ? nullptr : findResource(bitmapName);
    UColor mask;
    if (!element || !element->isKind(kTagBitmap) ||
        !parseColor(static_cast<FBitmapNode*>(element)->getMaskText().text8(), mask))
        return nullptr;
    UBitmap* bitmap = getBitmap(bitmapName, true);
    return bitmap ? new MsRegion(bitmap, mask) : nullptr;
}

UCursor* UIDescription::getCursor(const char* name)
{
    FTagNode* resources = getRootSection(kTagResources);
    FTagNode* found = resources ? resources->lookupChild(name, kTagCursor) : nullptr;
    // A name that the resources do not define as a cursor goes to the registered cursors. A name
    // they do define answers null when its cursor cannot be made; it does not fall back to a
    // registered one.
    if (!found || found->getKind() != kTagCursor)
        return UCursor::getNamed(name);
    UCursor* cursor = static_cast<FCursorNode*>(found)->makeCursor(this);
    // Registered, so that tools setting the cursor by name find the skin's own one.
    if (cursor)
        UCursor::registerNamed(cursor, name);
    return cursor;
}

bool UIDescription::getColor(const char* name, UColor& out)
{
    FTagNode* scheme = getRootSection(kTagScheme);
    FTagNode* found = scheme ? scheme->findChild(name, kTagColor, false) : nullptr;
    // On a miss, out is left as it was, so a caller can set a default beforehand. On a hit only
    // red, green and blue are written.
    if (!found)
        return false;
    const UColor& colour = static_cast<FColorNode*>(found)->getColor();
    out.red = colour.red;
    out.green = colour.green;
    out.blue = colour.blue;
    return true;
}

void UIDescription::setColor(const char* name, const UColor& colour)
{
    FTagNode* scheme = getRootSection(kTagScheme);
    if (!scheme || isEmptyName(name))
        return;
    FTagNode* found = scheme->findChild(name, kTagColor, false);
    // An unknown name gets a new element at the end of the section; the colour is set below for
    // the new and the found element alike.
    if (!found) {
        found = createColorNode();
        if (!found)
            return;
        found->setName(ConstString(name));
        scheme->appendChild(found);
    }
    static_cast<FColorNode*>(found)->setColor(colour);
}

bool UIDescription::hasSchemeItems() const
{
    // getRootSection is not const, so this const method asks the root for its cached section
    // instead.
    const FTagNode* scheme = root_ ? root_->getCachedSection(kTagScheme) : nullptr;
    return scheme && scheme->countChildren() > 0;
}

bool UIDescription::getInteger(const char* name, int32_t& out)
{
    FTagNode* definitions = getRootSection(kTagDefinitions);
    FTagNode* found = definitions ? definitions->findChild(name, kTagDefine, false) : nullptr;
    // As with getColor, out keeps its value on a miss.
    if (!found)
        return false;
    out = static_cast<FDefineNode*>(found)->getValue();
    return true;
}

FTagNode* UIDescription::findScript(const char* name)
{
    FTagNode* scripts = getRootSection(kTagScripts);
    return scripts ? scripts->findChild(name, kTagScript, false) : nullptr;
}

FTagNode* UIDescription::findInfo(const char* name)
{
    FTagNode* header = getRootSection(kTagHeader);
    return header ? header->findChild(name, kTagInfo, false) : nullptr;
}

// Info elements come first; only when none has the name are the header's bitmaps searched, and
// then the answer is the bitmap's path. Asking for "Preview-Bitmap" thus gives the path of the
// preview picture, unless an info element bears that name.
bool UIDescription::getInfo(const char* name, String& out)
{
    if (FTagNode* info = findInfo(name)) {
        out.assign(static_cast<FInfoNode*>(info)->getValue());
        return true;
    }
    FTagNode* header = getRootSection(kTagHeader);
    FTagNode* bitmap = header ? header->findChild(name, kTagBitmap, false) : nullptr;
    if (!bitmap)
        return false;
    out.assign(static_cast<FBitmapNode*>(bitmap)->getPath());
    return true;
}

// Changes info elements only. If just a header bitmap has the name, that bitmap stays as it is,
// and with create set a new info element is added, which getInfo then finds ahead of it. Without
// create an unknown name answers false.
bool UIDescription::setInfo(const char* name, const ConstString& value, bool create)
{
    if (FTagNode* info = findInfo(name)) {
        static_cast<FInfoNode*>(info)->setValue(value);
        return true;
    }
    FTagNode* header = getRootSection(kTagHeader);
    if (!create || !header || isEmptyName(name))
        return false;
    FTagNode* info = FInfoNode::create();
    if (!info)
        return false;
    info->setName(ConstString(name));
    static_cast<FInfoNode*>(info)->setValue(value);
    header->appendChild(info);
    return true;
}

UBitmap* UIDescription::getPreviewBitmap()
{
    FTagNode* header = getRootSection(kTagHeader);
    return makeResourceBitmap(this, header ? header->findChild("Preview-Bitmap", kTagBitmap, false) : nullptr, true);
}

// Compares pointers among the direct children of the resources; the preview bitmap in the header
// and the bitmaps inside collections are not searched. The test for null matters, since a null
// bitmap would otherwise match the first element that holds none.
bool UIDescription::detachBitmap(UBitmap* bitmap)
{
    FTagNode* resources = getRootSection(kTagResources);
    for (int32_t i = 0; bitmap && resources && i < resources->countChildren(); ++i) {
        FTagNode* child = resources->getChild(i);
        if (child->isKind(kTagBitmap) && static_cast<FBitmapNode*>(child)->getBitmap() == bitmap) {
            static_cast<FBitmapNode*>(child)->forgetBitmap();
            return true;
        }
    }
    return false;
}

void UIDescription::resolveTemplates()
{
    FTagNode* templates = getRootSection(kTagTemplates);
    for (int32_t i = 0; templates && i < templates->countChildren(); ++i) {
        FTagNode* child = templates->getChild(i);
        if (child->getKind() == kTagTemplate)
            child->resolve();
    }
}

// Appends without clearing, so the count answered includes whatever the list held before. Includes
// with no file, or with a condition that fails or that no wizard can judge, are left out.
int32_t UIDescription::collectIncludes(std::vector<IPtr<FPath>>& list)
{
    FTagNode* header = getRootSection(kTagHeader);
    UIWizard* wizard = UIWizard::getGlobal();
    for (int32_t i = 0; header && i < header->countChildren(); ++i) {
        FTagNode* child = header->getChild(i);
        if (child->getKind() != kTagInclude)
            continue;
        auto* include = static_cast<FIncludeNode*>(child);
        const FString& condition = include->getCondition();
        if (include->getFile().isEmpty())
            continue;
        if (!condition.isEmpty() && !(wizard && wizard->evaluateCondition(condition.text8(), nullptr)))
            continue;
        list.push_back(IPtr<FPath>::adopt(new FPath(include->getFile(), kFile)));
    }
    return int32_t(list.size());
}

// Files named by merged descriptions are found as well, since merge moves their header elements
// here. Appends to the list and answers its whole length, like collectIncludes.
int32_t UIDescription::collectTranslationFiles(std::vector<IPtr<FPath>>& list)
{
    FTagNode* header = getRootSection(kTagHeader);
    for (int32_t i = 0; header && i < header->countChildren(); ++i) {
        FTagNode* child = header->getChild(i);
        if (child->getKind() != kTagTranslations)
            continue;
        const FString& file = static_cast<FTranslationsNode*>(child)->getFile();
        if (!file.isEmpty())
            list.push_back(IPtr<FPath>::adopt(new FPath(file, kFile)));
    }
    return int32_t(list.size());
}

void UIDescription::loadTranslations()
{
    if (!fileSystem_)
        return;
    std::vector<IPtr<FPath>> files;
    collectTranslationFiles(files);
    for (const IPtr<FPath>& path : files) {
        const int64_t size = fileSystem_->getFileSize(path.get());
        // Besides saving memory, the limit keeps the cast to int32_t below exact: 1 << 28 is
        // 268435456, well under 2147483647. An empty file or a negative size is skipped.
        if (size <= 0 || size > kMaxTranslationFileBytes)
            continue;
        FStream* stream = fileSystem_->openStream(path.get(), kStreamRead | kStreamShareRead, nullptr);
        if (!stream)
            continue;
        std::vector<uint8_t> bytes;
        try {
            bytes.resize(size_t(size));
        } catch (...) {
            // Too little memory costs only this file; the stream has to be closed here because the
            // close at the end of the loop is not reached.
            fileSystem_->closeStream(stream);
            continue;
        }
        // A file read only in part is left out as a missing one is: its first texts alone would
        // leave the rest untranslated.
        if (stream->readRaw(bytes.data(), size) == size)
            UTranslator::instance().loadFromMemory(bytes.data(), int32_t(size), false);
        fileSystem_->closeStream(stream);
    }
}

void UIDescription::loadPresets()
{
    FTagNode* resources = getRootSection(kTagResources);
    FPresetPool* pool = FPresetPool::instance();
    for (int32_t i = 0; fileSystem_ && pool && resources && i < resources->countChildren(); ++i) {
        FTagNode* child = resources->getChild(i);
        if (child->getKind() != kTagPreset)
            continue;
        auto* preset = static_cast<FPresetNode*>(child);
        FPath path(preset->getPath(), kFile);
        FStream* stream = fileSystem_->openStream(&path, kStreamRead | kStreamShareRead, nullptr);
        if (!stream)
            continue;
        String root(preset->getData());
        root.toMultiByte(kCodePageUtf8);
        // The name of the file's root element is the preset's data text with "Preset" added: data
        // "Reverb" reads from "ReverbPreset". The object itself is then fetched from the attribute
        // "Preset".
        root.append8("Preset");
        IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
        CmObject* object = nullptr;
        if (tree) {
            FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kLoading);
            if (archive.readAttributes(root.text8(), *tree))
                object = tree->getObject(ConstString("Preset"), "CmObject");
        }
        if (object) {
            String listName(preset->getData());
            listName.toWideString(kCodePageUtf8);
            String presetName(preset->getName());
            presetName.toWideString(kCodePageUtf8);
            FPresetList* list = pool->getMemoryList(listName.text16(), false);
            // A preset flagged as temporary enters the list as not modifiable.
            const bool modifiable = (preset->getFlags() & FPresetNode::kTemporary) == 0;
            // The list takes the object over; when there is no list for that name, the reference
            // is given back here.
            if (list)
                list->addPreset(object, presetName.text16(), modifiable, -1);
            else
                object->release();
        }
        fileSystem_->closeStream(stream);
    }
}

void UIDescription::loadCursors()
{
    if (!fileSystem_ || !root_)
        return;
    // getCursor searches the resources alone. A cursor defined in the scheme section is reached
    // there only through the registered names, and so only after this method has entered it.
    FTagNode* const sections[] = {root_->getCachedSection(kTagScheme), getRootSection(kTagResources)};
    for (FTagNode* section : sections) {
        for (int32_t i = 0; section && i < section->countChildren(); ++i) {
            FTagNode* child = section->getChild(i);
            if (child->getKind() != kTagCursor)
                continue;
            if (UCursor* cursor = static_cast<FCursorNode*>(child)->makeCursor(this))
                UCursor::registerNamed(cursor, child->getName().text8());
        }
    }
}

void UIDescription::loadResources()
{
    FTagNode* resources = getRootSection(kTagResources);
    for (int32_t i = 0; resources && i < resources->countChildren(); ++i) {
        FTagNode* child = resources->getChild(i);
        if (child->isKind(kTagBitmap))
            makeResourceBitmap(this, child, true);
        else if (child->getKind() == kTagBitmapCollection)
            buildCollection(child);
        else if (child->getKind() == kTagBitmapFont)
            buildBitmapFont(child);
    }
    // A second pass, because the fonts and collections of the first may draw on temporary bitmaps.
    // Dropped in the first pass, such a bitmap would be made again by a font further down, through
    // getBitmap, and would then stay.
    for (int32_t i = 0; resources && i < resources->countChildren(); ++i) {
        FTagNode* child = resources->getChild(i);
        if (child->isKind(kTagBitmap) && static_cast<FBitmapNode*>(child)->hasDataWord("temporary"))
            static_cast<FBitmapNode*>(child)->setBitmap(nullptr);
    }
    // Called separately, since the preview lies in the header and the loops above walk only the
    // resources.
    getPreviewBitmap();
}

// Copies from the live scheme into the scheme section, so a later writeXml writes the scheme's
// present values. Null stands for the default scheme.
void UIDescription::storeScheme(UScheme* scheme)
{
    if (!scheme)
        scheme = UDelegatingScheme::getDefaultScheme();
    FTagNode* section = getRootSection(kTagScheme);
    if (!scheme || !section)
        return;
    scheme->storeColors(section, true);
    scheme->storeSizes(section, true);
    scheme->storeFonts(section, true);
}

// Takes other over: its elements move here and the caller's reference is released at the end, so
// the caller must not use it afterwards. Null or this description itself is ignored, with nothing
// released.
void UIDescription::merge(UIDescription* other)
{
    if (!other || other == this)
        return;
    // File numbers of other move up by this much. With two files merged so far the offset is 3:
    // other's own file 0 becomes 3, which getSourceFile finds as entry 2 of the list, and the
    // first file merged into other becomes 4.
    const int32_t offset = int32_t(mergedFiles_.size()) + 1;
    try {
        mergedFiles_.push_back(other->getSourceFile(0));
        mergedFiles_.insert(mergedFiles_.end(), other->mergedFiles_.begin(), other->mergedFiles_.end());
        for (UnknownElement element : other->unknownElements_) {
            element.file += offset;
            unknownElements_.push_back(element);
        }
    } catch (const std::bad_alloc&) {
        // The elements still merge; a refused skin may then name the wrong file.
    }
    // Has to happen before the move, while the elements of other still hang under its own root.
    // Afterwards they would be mixed with elements whose numbers are already right.
    if (other->root_)
        other->root_->shiftSourceFile(offset);
    struct Move
    {
        int32_t kind;
        bool sorted;
    };
    // The two sections marked true are those searched with lookupChild, and they are filled
    // through addChild. The other four are searched only with findChild, and their new elements go
    // to the end in the order they come.
    const Move moves[] = {
        {kTagHeader, false},    {kTagTemplates, true},     {kTagResources, true},
        {kTagScheme, false},    {kTagDefinitions, false},  {kTagScripts, false},
    };
    for (const Move& move : moves) {
        FTagNode* from = other->getRootSection(move.kind);
        FTagNode* to = getRootSection(move.kind);
        if (!from || !to)
            continue;
        for (FTagNode* child : childrenOf(from)) {
            // Taken out first, so that the element is no longer part of the tree that other
            // deletes when the release below ends it.
            from->removeChild(child);
            if (move.sorted)
                to->addChild(child);
            else
                to->appendChild(child);
        }
    }
    other->release();
}

// Answers true only when the whole text was written and the stream closed well. Writes through
// FNFileSystem, not through the file system the description was loaded from.
bool UIDescription::saveToFile(const FPath& path)
{
    FNFileSystem& files = FNFileSystem::instance();
    String full;
    path.getFullPath(full);
    FNPath target(full, kFile);
    FStream* stream = files.createStream(&target, kStreamWrite, nullptr);
    if (!stream)
        return false;
    // Each line would be one system call to the file stream: the lines go through a block
    // buffer, which fails for good when a block could not be written.
    constexpr int32_t kBlockSize = 64 * 1024;
    bool written = false;
    // When there is no memory for the buffer, nothing is written and written stays false. The
    // buffer ends with this statement, before the stream is discarded or closed.
    if (auto buffered = IPtr<FBufferedStream>::adopt(new (std::nothrow) FBufferedStream(stream, kBlockSize, true));
        buffered && buffered->isOk()) {
        FXmlWriter* writer = new (std::nothrow) FXmlWriter(buffered);
        written = writer && writeXml(*writer, nullptr);
        if (writer)
            writer->release();
        // The last block is usually only partly filled and still in memory: of 70 KB, 64 KB have
        // gone out and 6 KB wait. isOk can tell whether they were written only after this flush.
        buffered->flush();
        written = written && buffered->isOk();
    }
    // A description not written whole never replaces the file there. The buffer cuts the file to
    // its length as it goes; a cut that failed shows in the close, which then keeps the previous
    // file as well.
    if (!written && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->discard();
    // The close stands first so that it runs in either case; with the operands swapped, a failed
    // write would leave the stream open.
    return files.closeStream(stream) && written;
}

bool UIDescription::writeXml(FXmlWriter& writer, UProgressHook* progress)
{
    if (progress) {
        progress->begin();
        progress->setValue(0);
    }
    // Read once, so that the start and end tags of the skin element follow the same mode even if
    // it is changed during the writing.
    const int32_t mode = gWritingMode;
    bool written = true;
    auto lineBreak = [&writer]() {
        FStream* stream = writer.getStream();
        // A writer without a stream counts as a failed write, like one that takes fewer than both
        // bytes.
        return stream && stream->writeRaw("\r\n", 2) == 2;
    };
    if (mode > 0 && root_)
        written = writer.writeStartTag("skin", nullptr, 0, false);
    // written is part of each loop's condition, so the first failure ends the writing.
    for (int32_t i = 0; written && root_ && i < root_->countChildren(); ++i) {
        const FTagNode* child = root_->getChild(i);
        if (child->getKind() == kTagTemplates && mode < 2) {
            for (int32_t j = 0; written && j < child->countChildren(); ++j)
                written = child->getChild(j)->writeXml(writer) && lineBreak();
        } else {
            written = child->writeXml(writer) && lineBreak();
        }
    }
    if (written && mode > 0 && root_)
        written = writer.endElement("skin") == kResultOk;
    // Reached after a failed write as well, so each begin is matched by an end.
    if (progress)
        progress->end();
    return written;
}

int32_t UIDescription::getWritingMode()
{
    return gWritingMode;
}

// Holds for all descriptions until it is set again, so a caller that needs another mode for one
// save should put back the value from getWritingMode. The range is not checked: a negative mode
// writes like 0, one above 2 like 2.
void UIDescription::setWritingMode(int32_t mode)
{
    gWritingMode = mode;
}

} // namespace vorn
