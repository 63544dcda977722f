// The skin packs and the skin manager: finding the skin folder, checking each pack's header and
// keeping the current pack.
#include "gui/skin/fskinmanager.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/fxmlparser.h"
#include "collect/utranslatedstring.h"
#include "gui/app/uapplication.h"
#include "gui/controls/uvaluemenu.h"
#include "gui/graphics/ubitmap.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/menus/umenu.h"
#include "gui/values/ustringvalue.h"
#include "storage/applicationfolders.h"
#include "storage/ffilesystem.h"
#include "storage/flistingorder.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"

#include <cstdio>
#include <memory>
#include <new>

namespace vorn {

namespace {

// Finds the skin packs in a folder near the program, checks their headers and keeps the accepted
// ones in a list to choose from. A scan filters the folder's entries, wraps each path in a pack
// and lets readPackInfo open, parse and check it before the list takes it. The list owns the
// packs, and the current pack is a plain pointer into it, so a pack must stay listed while it is
// current. A menu choice passes through notify twice, first to post a load message and then to ask
// the application to load.
const char16_t* const kSkinDescriptionName = u"skin.xml";
const UTranslatedString kSkinsTitle("Skins");
// How many folders above the program folder are searched for "skins".
constexpr int32_t kSkinFolderLevels = 3;

// Works on a copy, because toWideString converts the string in place and the caller's text is
// const.
void showMessage(const String& text)
{
    String message(text);
    message.toWideString();
    showAlert(message.text16(), 0);
}

// The text with "%s" replaced by the argument.
String formatMessage(const char* pattern, const String& argument)
{
    String text(pattern);
    String value(argument);
    text.toWideString();
    value.toWideString();
    text.replaceText16(u"%s", value.text16(), false);
    return text;
}

bool containsIgnoringCase(const String& text, const String& part)
{
    return text.findNext(0, part, -1, true, -1) >= 0;
}

// Gives the caller a path of its own that it can extend without touching the original. Null when
// memory runs out, so callers test it before use.
IPtr<FNPath> copyOf(const FPath& path)
{
    IPtr<FNPath> copy = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(kFile));
    if (copy)
        copy->assign(path);
    return copy;
}

} // namespace

// ---- FSkinPack ----

FSkinPack::FSkinPack(const FNPath& path) : path_(static_cast<FNPath*>(path.clone())) {}

// The path is cloned, while the preview bitmap is shared and gets one more reference to match the
// release in the destructor.
FSkinPack::FSkinPack(const FSkinPack& other)
    : CmObject(other), path_(other.path_ ? static_cast<FNPath*>(other.path_->clone()) : nullptr),
      skinName_(other.skinName_), author_(other.author_), contact_(other.contact_), comment_(other.comment_),
      preview_(other.preview_)
{
    if (preview_)
        preview_->addRef();
}

FSkinPack::~FSkinPack()
{
    if (path_)
        path_->release();
    if (preview_)
        preview_->release();
}

bool FSkinPack::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FSkinPack"))
        return CmObject::isEqual(other);
    const FSkinPack* pack = static_cast<const FSkinPack*>(other);
    // A pack whose path is null equals no other pack.
    return path_ && pack->path_ && path_->isEqual(pack->path_);
}

void FSkinPack::getDisplayName(String& out) const
{
    out.assign(skinName_);
    // A folder pack named "Dark" shows as "Dark - skin.xml", since its path is that of the
    // description inside the folder.
    out.append(ConstString(u" - "));
    if (path_)
        out.append(path_->getName());
}

void FSkinPack::copyHeaderInfo(UIDescription& description)
{
    description.getInfo("Skin-Name", skinName_);
    description.getInfo("Author", author_);
    description.getInfo("Contact", contact_);
    description.getInfo("Comment", comment_);
    UBitmap* preview = description.getPreviewBitmap();
    // The new bitmap is retained before the old one is released, since both may be the same
    // object. Without a preview in the description the old one is dropped.
    if (preview)
        preview->addRef();
    if (preview_)
        preview_->release();
    preview_ = preview;
}

// ---- FSkinManager ----

FSkinManager::FSkinManager() : packs_(0, 10), defaultPath_(new FNPath(kFile))
{
    // The array takes over the reference of a pack handed to add. Code that keeps its own
    // reference after adding must therefore call addRef, and code whose add fails must release the
    // pack itself.
    packs_.setOwnership(CmContainer::kTakesOver);
}

FSkinManager::FSkinManager(const FSkinManager& other)
    : CmObject(other), packs_(other.packs_), defaultPath_(static_cast<FNPath*>(other.defaultPath_->clone()))
{
    // The other manager's pointer leads into its own array, so the pack at the same position in
    // this array is taken instead.
    if (other.current_)
        current_ = getPackAt(other.packs_.indexOf(other.current_));
}

FSkinManager::~FSkinManager()
{
    // A "loadSkin" message delivered after this point would reach a destroyed object.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    packs_.removeAll();
    defaultPath_->release();
}

int32_t FSkinManager::scanSkins(const ConstString& defaultName)
{
    return scanSkinsFrom(getProgramFolder(), defaultName);
}

int32_t FSkinManager::scanSkinsFrom(const FNPath& programFolder, const ConstString& defaultName)
{
    // Set before the search, so that the path holds at least the bare name when no folder or entry
    // matches.
    defaultPath_->setName(defaultName);
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(ConstString(u"Skins"), programFolder, kFolder));
    if (!folder)
        return 0;
    bool found = files.exists(folder.get());
    for (int32_t level = 0; !found && level < kSkinFolderLevels; ++level) {
        // The first ascend removes the "skins" part, the second goes one folder up. From /a/b/c/d
        // the tries are /a/b/c/d/Skins, /a/b/c/skins, /a/b/skins and /a/skins. Reaching a folder
        // without a name ends the search.
        if (!folder->ascend() || !folder->ascend() || folder->getName().isEmpty())
            return 0;
        folder->descend(ConstString(u"skins"), kFolder);
        found = files.exists(folder.get());
    }
    if (!found)
        return 0;

    // By name, so that the packs stand in one order on every file system and the same entry is
    // the default whichever order the folder lists them in.
    for (const IPtr<FPath>& listed : listEntriesByName(files, folder.get(), 0)) {
        FPath* entry = listed.get();
        if (!isSkinPack(*entry))
            continue;
        String baseName;
        entry->getBaseName(baseName, false);
        IPtr<FNPath> path = copyOf(*entry);
        if (!path)
            continue;
        // The base name was taken from the entry before this step, so a folder pack is compared
        // with the default name by its folder and not by "skin".
        if (entry->isFolder())
            path->descend(ConstString(kSkinDescriptionName), kFile);
        // Done before the duplicate test, so that a repeated scan can still pick a pack that is
        // already installed. With several matches the last one listed wins.
        if (baseName.compare(defaultName) == 0)
            defaultPath_->assign(*path);
        IPtr<FSkinPack> pack = IPtr<FSkinPack>::adopt(new (std::nothrow) FSkinPack(*path));
        // The duplicate test comes before readPackInfo to spare opening and parsing a pack that is
        // already listed.
        if (!pack || containsSkin(*path) || !readPackInfo(*pack, false))
            continue;
        // The IPtr and the array each release the pack, so a successful add needs a second
        // reference.
        if (packs_.add(pack.get()))
            pack->addRef();
    }
    // Includes packs installed before this scan.
    return packs_.count();
}

bool FSkinManager::isSkinPack(FPath& path)
{
    if (path.isFile()) {
        const FFileType& type = path.getFileType();
        return type.isEqual(&FXmlParser::xmlFileType()) || type.isEqual(&FResourceArchive::fileType());
    }
    if (!path.isFolder())
        return false;
    // A copy, because descend changes the path and the caller goes on using its entry.
    IPtr<FNPath> description = copyOf(path);
    if (!description)
        return false;
    description->descend(ConstString(kSkinDescriptionName), kFile);
    return FNFileSystem::instance().exists(description.get());
}

bool FSkinManager::readPackInfo(FSkinPack& pack, bool showErrors)
{
    FNPath* path = pack.getPath();
    if (!path)
        return false;
    FPath relative;
    // Declared before the description, which is given this pointer below, so that the description
    // is released first.
    IPtr<FFileSystem> fileSystem = IPtr<FFileSystem>::adopt(openSkinFileSystem(*path, relative));
    if (!fileSystem)
        return false;
    FStream* stream = fileSystem->openStream(&relative, kStreamRead, nullptr);
    if (!stream)
        return false;
    IPtr<UIDescription> description;
    String parseError;
    {
        // Only the header is wanted: a pack that is merely checked leaves the program's look,
        // and without a file system the parse hands no translation file to the translator.
        UIDescriptionParser parser(stream, nullptr);
        parser.setAppliesScheme(false);
        if (parser.parseDescription()) {
            description = IPtr<UIDescription>::adopt(parser.takeDescription(false));
        } else if (showErrors) {
            char line[32];
            std::snprintf(line, sizeof(line), "Line %d", int(parser.getLine()));
            parseError.assign(ConstString(u"Skin validation failed: "));
            if (const char16_t* text = parser.errorText())
                parseError.append(ConstString(text));
            parseError.append(ConstString(u"\n"));
            parseError.append(ConstString(line));
        }
    }
    // The parser's block has ended, so it no longer holds the stream, and closing here covers both
    // outcomes of the parse.
    fileSystem->closeStream(stream);
    if (!description) {
        if (showErrors)
            showMessage(parseError);
        return false;
    }
    // Comes before copyHeaderInfo, which asks the description for its preview bitmap.
    description->setFileSystem(fileSystem.get(), &relative);

    bool valid = true;
    String application;
    if (description->getInfo("Application", application)) {
        String own(getApplicationName());
        application.toWideString();
        own.toWideString();
        // The program's name may stand anywhere in the info, so "Alpha, Beta" accepts a program
        // called "beta". A program without a name refuses a pack that has the info.
        valid = !own.isEmpty() && containsIgnoringCase(application, own);
    }
    // The texts are copied even when the application does not match, so callers must go by the
    // return value and not by a filled pack.
    pack.copyHeaderInfo(*description);
    if (!valid && showErrors)
        showMessage(formatMessage("'%s' is no valid skin file for this application!", path->getName()));
    return valid;
}

bool FSkinManager::checkSkinFile(const FNPath& path, bool showErrors) const
{
    IPtr<FSkinPack> pack = IPtr<FSkinPack>::adopt(new (std::nothrow) FSkinPack(path));
    return pack && readPackInfo(*pack, showErrors);
}

int32_t FSkinManager::indexOf(const FPath& path) const
{
    for (int32_t i = 0; i < packs_.count(); ++i) {
        // Whole paths are compared, so a scanned folder pack is found by the path of its
        // "skin.xml", not by its folder.
        const FNPath* own = getPackAt(i)->getPath();
        if (own && own->isEqual(&path))
            return i;
    }
    return -1;
}

bool FSkinManager::containsSkin(const FPath& path) const
{
    return indexOf(path) >= 0;
}

FSkinPack* FSkinManager::getPackAt(int32_t index) const
{
    // Relies on the array answering null outside its range: setCurrentSkin passes -1 here for an
    // unknown path.
    return static_cast<FSkinPack*>(packs_.at(index));
}

bool FSkinManager::setCurrentSkin(const FNPath& path, UIDescription& description)
{
    FSkinPack* pack = getPackAt(indexOf(path));
    if (!pack) {
        // Installed without readPackInfo, since the caller already has the parsed description.
        pack = new (std::nothrow) FSkinPack(path);
        if (!pack)
            return false;
        if (!packs_.add(pack)) {
            pack->release();
            return false;
        }
    }
    pack->copyHeaderInfo(description);
    // Not retained, as the array keeps the pack alive. A failure above returns earlier and leaves
    // the former pack current.
    current_ = pack;
    return true;
}

bool FSkinManager::addSkin(const FNPath& path)
{
    if (containsSkin(path))
        return true;
    FSkinPack* pack = new (std::nothrow) FSkinPack(path);
    if (!pack)
        return false;
    // On success the array takes over the creation reference, so the release belongs to the
    // failing path alone.
    if (!readPackInfo(*pack, false) || !packs_.add(pack)) {
        pack->release();
        return false;
    }
    return true;
}

UStringListValue* FSkinManager::createSkinList() const
{
    auto* list = new (std::nothrow) UStringListValue;
    if (!list)
        return nullptr;
    int32_t currentIndex = -1;
    for (int32_t i = 0; i < packs_.count(); ++i) {
        FSkinPack* pack = getPackAt(i);
        String name;
        pack->getDisplayName(name);
        name.toWideString();
        // Names go in by pack index, because notify takes the menu tag as an index into the same
        // array.
        list->add(name.text16());
        if (pack == current_)
            currentIndex = i;
    }
    if (currentIndex >= 0)
        list->setInt(currentIndex);
    return list;
}

UMenu* FSkinManager::createSkinMenu(CmObject* target) const
{
    IPtr<UStringListValue> list = IPtr<UStringListValue>::adopt(createSkinList());
    if (!list)
        return nullptr;
    UMenu* menu = UValueMenu::createValueMenu(list.get(), target, 1, current_ == nullptr);
    if (menu)
        menu->setTitle(ConstString(kSkinsTitle.text()));
    return menu;
}

int64_t FSkinManager::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("MenuSelect")) {
        const int64_t tag = message->getInt("Tag");
        // The range is tested before the tag is narrowed; otherwise 4294967296 would turn into 0
        // and choose the first pack.
        FSkinPack* pack = tag >= 0 && tag < packs_.count() ? getPackAt(int32_t(tag)) : nullptr;
        FMessenger* messenger = FMessenger::instance();
        if (!pack || !messenger)
            return 1;
        // The message is handled later, so it carries a copy instead of pointing into the pack.
        IPtr<FNPath> path = copyOf(*pack->getPath());
        auto* load = new (std::nothrow) FMessage("loadSkin");
        if (!load || !path) {
            if (load)
                load->release();
            return 1;
        }
        load->setObject("path", path.detach(), true);
        messenger->postMessage(this, load);
        return 1;
    }
    if (message->isId("loadSkin")) {
        CmObject* path = message->getObject("path");
        UApplication* application = UApplication::getApplication();
        if (path && path->isTypeOf("FNPath") && application)
            application->loadSkin(*static_cast<FNPath*>(path), true);
    }
    return 0;
}

} // namespace vorn
