// GApplication: the document list, the current and default undo histories, saving and loading
// documents through object archives, the File and Edit commands and the Undo and Redo entries.
#include "graphed/gapp.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "graphed/gactioneditor.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gcommded.h"
#include "graphed/gdocument.h"
#include "graphed/grecentdocuments.h"
#include "collect/cmarray.h"
#include "collect/ffiletype.h"
#include "gui/dialogs/fileselection.h"
#include "gui/shell/ualertbox.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/preferences/gpreferencemanager.h"
#include "storage/applicationfolders.h"
#include "storage/cmobjectarchive.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>

#include <sys/stat.h>

namespace vorn {

namespace {

// The default-path key of the folder documents are opened from.
constexpr const char* kProjectPathKey = "Project";

// How often a new version's save takes the next free name after the one it picked was taken.
constexpr int32_t kVersionNameAttempts = 100;

// Documents are opened and saved where the last one was: its folder is remembered.
void rememberProjectFolder(const FNPath& chosen)
{
    FNPath folder(chosen);
    if (folder.ascend())
        folder.storeAsDefaultPath(kProjectPathKey);
}

// The folder documents were last opened from or saved to, else the user's home folder; false
// (the folder untouched) without either.
bool projectFolder(FNPath& folder)
{
    FNPath remembered(kFolder);
    if (remembered.loadDefaultPath(kProjectPathKey) && remembered.isAbsolute()) {
        folder.assign(remembered);
        return true;
    }
    const char* home = absoluteEnvironmentFolder("HOME");
    if (!home)
        return false;
    // A byte outside UTF-8 in the folder's name is kept, so that the text names the folder.
    String text;
    FNFileSystem::nativeToText(home, text);
    folder.setPath(text, kFolder);
    return folder.isAbsolute();
}

bool sameText(const ConstString& a, const char* b)
{
    ConstString other(b);
    return a.length() == other.length() && a.compare(other) == 0;
}

// Whether two native texts name one file: when both exist, when the file system says so,
// however they are spelt ("./", "..", a link); when either is missing, only when they are spelt
// alike, case included, as the file system tells "Song.vpr" from "song.vpr".
bool sameNativeFile(const char* a, const char* b)
{
    return FNFileSystem::isSameFile(a, b) || std::strcmp(a, b) == 0;
}

// Whether reading the path would make a second document of the open one's file. Native paths
// compare as sameNativeFile; a path not found as spelt compares in its precomposed spelling too,
// which opening the file falls back to. Other paths compare as paths do.
bool sameFile(FPath& open, FPath& path)
{
    if (!open.isTypeOf("FNPath") || !path.isTypeOf("FNPath"))
        return open.isEqual(&path);
    char a[FNFileSystem::kNativeTextSize];
    char b[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(static_cast<FNPath&>(open), a) ||
        !FNFileSystem::getNativeText(static_cast<FNPath&>(path), b))
        return open.isEqual(&path);
    if (sameNativeFile(a, b))
        return true;
    struct stat info{};
    if (::stat(b, &info) == 0)
        return false;
    String composed;
    path.getFullPath(composed);
    if (composed.isNormalized() || !composed.normalize())
        return false;
    const FNPath folded(composed, path.getKind());
    return FNFileSystem::getNativeText(folded, b) && sameNativeFile(a, b);
}

} // namespace

GApplication* GApplication::get()
{
    UApplication* application = UApplication::getApplication();
    return application && application->isTypeOf("GApplication") ? static_cast<GApplication*>(application) : nullptr;
}

GApplication::GApplication(int32_t mode, const char* name) : UApplication(mode, name)
{
    global_ = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    current_ = global_;
    setGlobalProcessor(global_);
}

GApplication::~GApplication()
{
    // The histories post "UpdateEditMenus" to the application: none may reach it once it is gone.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    if (::vorn::getGlobalProcessor() == global_.get())
        setGlobalProcessor(nullptr);
    current_.reset();
    default_.reset();
    global_.reset();
    documentManager_.reset();
    documents_.clear();
    recentMenus_.clear();
}

void GApplication::addDocument(GDocument* document)
{
    if (document && std::find(documents_.begin(), documents_.end(), document) == documents_.end())
        documents_.push_back(document);
}

void GApplication::removeDocument(GDocument* document)
{
    documents_.erase(std::remove(documents_.begin(), documents_.end(), document), documents_.end());
}

GActionProcessor* GApplication::getDefaultProcessor() const
{
    return default_ ? default_.get() : global_.get();
}

void GApplication::setCurrentProcessor(GActionProcessor* processor)
{
    GActionProcessor* next = processor ? processor : getDefaultProcessor();
    if (next == current_.get())
        return;
    current_ = next;
    sendUpdateEditMenus();
}

void GApplication::onWindowActivated(UWindow* window, bool active)
{
    FUnknown* controller = window ? window->getController() : nullptr;
    IPtr<IActionProcessorProvider> provider = vorn::queryInterface<IActionProcessorProvider>(controller);
    GActionProcessorBase* processor = provider ? provider->getActionProcessor() : nullptr;
    if (!processor || !processor->isTypeOf("GActionProcessor"))
        return;
    setCurrentProcessor(active ? static_cast<GActionProcessor*>(processor) : nullptr);
}

void GApplication::setDefaultProcessor(GActionProcessor* processor)
{
    GActionProcessor* old = default_.get();
    IPtr<GActionProcessor> keep(old);
    default_ = processor;
    if (processor && current_.get() == global_.get())
        setCurrentProcessor(processor);
    else if (!processor && old && current_.get() == old)
        setCurrentProcessor(global_);
}

bool GApplication::saveDocument(GDocument* document, FPath* path)
{
    saveError_ = 0;
    if (!document)
        return false;
    FPath* target = path && path->isTypeOf("FNPath") ? path : document->getPath();
    if (!target)
        return false;
    IPtr<FPath> keepTarget(target);
    FNFileSystem& files = FNFileSystem::instance();
    // The stream writes beside the file and puts itself in place only when closed whole.
    FStream* stream = files.createStream(target, kStreamRead | kStreamWrite, &saveError_);
    if (!stream)
        return false;
    FFileStream* file = stream->isTypeOf("FFileStream", true) ? static_cast<FFileStream*>(stream) : nullptr;
    // A new version claims its name with an empty placeholder before it is written, so that
    // another copy of the program saving a version of the same file picks another name, and a
    // name taken since it was picked gives way to the next free one. Its file is written beside
    // it as every save is: a save killed part way leaves no part of it under the version's name.
    for (int32_t attempt = 0; savingNewVersion_ && file && !file->claimTarget() && errno == EEXIST; ++attempt) {
        file->discard();
        files.closeStream(stream);
        if (attempt == kVersionNameAttempts || !target->makeUnique()) {
            saveError_ = EEXIST;
            return false;
        }
        stream = files.createStream(target, kStreamRead | kStreamWrite, &saveError_);
        if (!stream)
            return false;
        file = stream->isTypeOf("FFileStream", true) ? static_cast<FFileStream*>(stream) : nullptr;
    }
    // Writing a document may clear its modified state before the file is whole; a save that
    // fails after that leaves it modified again, so that closing still asks.
    const bool wasModified = document->isModified();
    const bool written = writeDocumentFile(*document, *stream) && stream->isOk();
    if (!written && file)
        file->discard();
    // Kept past the close, which records the error of a file that could not be put in place.
    IPtr<FFileStream> keepFile(file);
    const bool closed = files.closeStream(stream);
    if (file)
        saveError_ = file->getError(true);
    if (!written || !closed) {
        if (wasModified)
            document->setModified();
        return false;
    }
    saveError_ = 0;
    if (!path && document->getPath())
        addRecentDocument(document->getPath());
    // A copy written elsewhere leaves the document's own file unsaved: closing it still asks.
    if (!path || (document->getPath() && sameFile(*document->getPath(), *target)))
        document->clearModified();
    else if (wasModified)
        document->setModified();
    return true;
}

bool GApplication::writeDocumentFile(GDocument& document, FStream& stream)
{
    CmObjectArchive archive(stream, true);
    return archive.writeObject(&document) && archive.getResult() == 0;
}

GDocument* GApplication::readDocumentFile(FStream& stream)
{
    CmObjectArchive archive(stream, false);
    return static_cast<GDocument*>(archive.readObject("GDocument"));
}

void GApplication::collectFileTypes(bool, CmContainer& types)
{
    types.add(const_cast<FFileType*>(&getDocumentFileType()));
}

const FFileType& GApplication::getDocumentFileType()
{
    static const FFileType none;
    return none;
}

FNPath* GApplication::askSavePath(GDocument& document)
{
    IPtr<FNPath> start = IPtr<FNPath>::adopt(new FNPath());
    // A document with a file starts where that file is; one without at its proposed place.
    if (FPath* own = document.getPath(); own && own->isTypeOf("FNPath"))
        start->assign(*own);
    else
        document.getDefaultPath(*start);
    // A proposal without a folder (a new document that has none yet) keeps its name and starts
    // where documents were last opened or saved, else in the user's home folder: never in the
    // program's own folder, where the dialog would open by itself.
    if (!start->isAbsolute()) {
        const String name(start->getName());
        FNPath folder(kFolder);
        if (projectFolder(folder))
            start = IPtr<FNPath>::adopt(name.isEmpty() ? new FNPath(folder) : new FNPath(name, folder, kFile));
    }
    CmArray types;
    collectFileTypes(false, types);
    String known;
    start->getFullPath(known);
    FNPath* picked = selectSaveFile(ConstString(UTranslator::translateText(u"Save As")), &types, 0,
                                    known.isEmpty() ? nullptr : start.get());
    if (picked)
        rememberProjectFolder(*picked);
    return picked;
}

bool GApplication::canOpen(FPath* path)
{
    if (!path)
        return false;
    CmArray types;
    collectFileTypes(true, types);
    const FFileType& type = path->getFileType();
    for (int32_t i = 0; i < types.count(); ++i)
        if (type.isEqual(types.at(i)))
            return true;
    return false;
}

bool GApplication::openDocument(const char16_t* path, int32_t)
{
    if (!path || !*path)
        return false;
    IPtr<FNPath> file = IPtr<FNPath>::adopt(new FNPath(ConstString(path), kFile));
    if (!canOpen(file))
        return false;
    IPtr<GDocument> document = IPtr<GDocument>::adopt(loadDocument(file, false));
    return document.get() != nullptr;
}

GDocument* GApplication::loadDocument(FPath* path, bool reopen)
{
    bool read = false;
    GDocument* document = loadUnlistedDocument(path, reopen, read);
    if (document && read)
        addRecentDocument(document->getPath());
    return document;
}

GDocument* GApplication::loadUnlistedDocument(FPath* path, bool reopen, bool& read)
{
    read = false;
    loadError_ = 0;
    fileTried_ = path != nullptr;
    IPtr<FPath> chosen;
    if (!path) {
        // Where documents were last opened or saved, else the user's home folder: never the
        // program's own folder, where the dialog would open by itself.
        IPtr<FNPath> start = IPtr<FNPath>::adopt(new FNPath(kFolder));
        const bool known = projectFolder(*start);
        CmArray types;
        collectFileTypes(true, types);
        IPtr<FNPath> picked = IPtr<FNPath>::adopt(
            selectOpenFile(ConstString(UTranslator::translateText(u"Open")), &types, 0, known ? start.get() : nullptr));
        if (!picked)
            return nullptr;
        rememberProjectFolder(*picked);
        fileTried_ = true;
        chosen = picked;
        path = chosen;
    }
    IPtr<FPath> keepPath(path);
    if (!reopen)
        if (GDocument* open = findOpenDocument(*path)) {
            open->addRef();
            return open;
        }
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(path, kStreamRead, &loadError_);
    if (!stream)
        return nullptr;
    loadError_ = 0;
    GDocument* document = readDocumentFile(*stream);
    files.closeStream(stream);
    if (!document)
        return nullptr;
    document->setPath(path);
    if (!document->hasContent()) {
        document->release();
        return nullptr;
    }
    document->openMainWindow(0);
    read = true;
    return document;
}

GDocument* GApplication::findOpenDocument(FPath& path, const GDocument* except) const
{
    for (GDocument* open : documents_)
        if (open != except && open->getPath() && sameFile(*open->getPath(), path))
            return open;
    return nullptr;
}

void GApplication::updateUndoItems(UMenuBar* bar, GActionProcessor* processor)
{
    if (!bar)
        return;
    struct Entry
    {
        int32_t tag;
        const char16_t* word;
        bool undo;
    };
    const Entry entries[] = {{8, u"Undo", true}, {9, u"Redo", false}};
    for (const Entry& entry : entries) {
        UMenuItem* item = nullptr;
        for (int32_t i = 0; i < bar->countMenus() && !item; ++i)
            if (UMenu* menu = bar->getMenu(i))
                item = menu->findItemByTag(entry.tag);
        if (!item)
            continue;
        const String word(UTranslator::translateText(entry.word));
        if (item->getTitle().compareN(word, word.length()) != 0)
            continue;
        GAction* action = nullptr;
        if (processor && !processor->isBusy())
            action = entry.undo ? processor->getUndoAction() : processor->getRedoAction();
        String title(word);
        if (action) {
            title.append8(" ");
            title.append(action->getTitle());
        }
        item->setTitle(title);
        item->setEnabled(action != nullptr);
    }
}

void GApplication::updateEditMenus()
{
    UController* controller = UController::instance();
    updateUndoItems(controller ? controller->getMenuBar() : nullptr, current_);
}

void GApplication::addRecentDocument(FPath* path)
{
    if (GRecentDocumentPaths::instance().add(path))
        updateRecentDocumentsMenus(nullptr);
}

UCommandMenuItem* GApplication::insertCommandItem(UMenu& menu, const char* category, const char* name,
                                                 const char16_t* title, int32_t index)
{
    return menu.appendCommand(category, name, title, index, 0);
}

UMenu* GApplication::addRecentDocumentsMenu(const ConstString& title)
{
    auto* menu = new UMenu(title);
    recentMenus_.push_back(IPtr<UMenu>::adopt(menu));
    updateRecentDocumentsMenus(menu);
    // Into the File menu, set off by a separator, before the item just above Quit (as a rule the
    // separator there); appended where Quit is missing or first.
    if (UMenu* file = getFileMenu()) {
        const UMenuItem* quit = file->findItemByTag(kQuitItem);
        const int32_t above = quit ? file->indexOfItem(quit) - 1 : -1;
        const int32_t at = above >= 0 ? above : -1;
        file->insertItem(at, UMenu::kSeparatorTitle, 0, nullptr);
        menu->addRef();
        if (!file->insertItemObject(menu, at < 0 ? -1 : at + 1))
            menu->release();
    }
    return menu;
}

void GApplication::updateRecentDocumentsMenus(UMenu* menu)
{
    constexpr int32_t kShownEntries = 30;
    constexpr int32_t kShownLength = 95;
    GRecentDocumentPaths& recent = GRecentDocumentPaths::instance();
    for (auto& held : recentMenus_) {
        if (menu && held.get() != menu)
            continue;
        held->removeAll();
        for (int32_t i = 0; i < recent.count() && i < kShownEntries; ++i) {
            String text;
            text.printf8("%d ", i + 1);
            String shown;
            FNFileSystem::getDisplayText(*recent.at(i), shown);
            text.append(shortenInMiddle(shown, kShownLength));
            held->appendItem(String(text).text16(), i, &recent);
        }
        held->setEnabled(held->countItems() > 0);
    }
}

bool GApplication::confirmRecentDocument(FPath* path)
{
    if (!path)
        return false;
    if (FNFileSystem::instance().exists(path))
        return true;
    GRecentDocumentPaths& recent = GRecentDocumentPaths::instance();
    if (!recent.contains(path))
        return false;
    String shown;
    FNFileSystem::getDisplayText(*path, shown);
    String question(u"File \"");
    question.append(shown);
    question.append8("\" does not exist. Do you want to remove it from the recent file list?");
    if (showAlert(String(question).text16(), u"Remove", u"Keep") == 1 && recent.remove(path))
        updateRecentDocumentsMenus(nullptr);
    return false;
}

namespace {

constexpr uint8_t kShift = uint8_t(UModifier::kShift);
constexpr uint8_t kAlt = uint8_t(UModifier::kAlt);
constexpr uint8_t kCtrlKey = uint8_t(UModifier::kCtrl);

// The framework's commands in their order; Delete has a second entry for the Backspace key.
constexpr GCommandDefinition kFrameworkCommands[] = {
    {"File", "New", 'N', 0, kCtrlKey, nullptr, nullptr},
    {"File", "Open", 'O', 0, kCtrlKey, nullptr, nullptr},
    {"File", "Close", 'W', 0, kCtrlKey, nullptr, nullptr},
    {"File", "Save", 'S', 0, kCtrlKey, nullptr, nullptr},
    {"File", "Save New Version", 'S', 0, kCtrlKey | kAlt, nullptr, nullptr},
    {"File", "Save As", 'S', 0, kShift | kCtrlKey, nullptr, nullptr},
    {"File", "Revert", 0, 0, 0, nullptr, nullptr},
    {"File", "Quit", 'Q', 0, kCtrlKey, nullptr, nullptr},
    {"File", "Preferences", 0, 0, 0, nullptr, nullptr},
    {"File", "Key Commands", 0, 0, 0, nullptr, nullptr},
    {"Edit", "Undo", 'Z', 0, kCtrlKey, nullptr, nullptr},
    {"Edit", "Redo", 'Z', 0, kShift | kCtrlKey, nullptr, nullptr},
    {"Edit", "History", 0, 0, 0, nullptr, nullptr},
    {"Edit", "Cut", 'X', 0, kCtrlKey, nullptr, nullptr},
    {"Edit", "Copy", 'C', 0, kCtrlKey, nullptr, nullptr},
    {"Edit", "Paste", 'V', 0, kCtrlKey, nullptr, nullptr},
    {"Edit", "Delete", 0, 22, 0, nullptr, nullptr},
    {"Edit", "Delete", 0, UKeyType::kBackspace, 0, nullptr, nullptr},
    {"Edit", "Select All", 'A', 0, kCtrlKey, nullptr, nullptr},
    {"Edit", "Select None", 'A', 0, kShift | kCtrlKey, nullptr, nullptr},
    {"Navigate", "Left", 0, UKeyType::kLeft, 0, nullptr, nullptr},
    {"Navigate", "Right", 0, UKeyType::kRight, 0, nullptr, nullptr},
    {"Navigate", "Up", 0, UKeyType::kUp, 0, nullptr, nullptr},
    {"Navigate", "Down", 0, UKeyType::kDown, 0, nullptr, nullptr},
    {"Navigate", "Add Left", 0, UKeyType::kLeft, kShift, nullptr, nullptr},
    {"Navigate", "Add Right", 0, UKeyType::kRight, kShift, nullptr, nullptr},
    {"Navigate", "Add Up", 0, UKeyType::kUp, kShift, nullptr, nullptr},
    {"Navigate", "Add Down", 0, UKeyType::kDown, kShift, nullptr, nullptr},
    {"Navigate", "Top", 0, UKeyType::kHome, 0, nullptr, nullptr},
    {"Navigate", "Bottom", 0, UKeyType::kEnd, 0, nullptr, nullptr},
};

} // namespace

void GApplication::registerCommands()
{
    if (GCommandManager* manager = GCommandManager::instance())
        manager->addCommands(kFrameworkCommands, int32_t(std::size(kFrameworkCommands)));
}

UMenuItem* GApplication::bindItemByTag(UMenu& menu, int32_t tag, const char* category, const char* name)
{
    UMenuItem* item = menu.findItemByTag(tag);
    if (item)
        bindMenuItem(*item, category, name, item->getTitle().text16());
    return item;
}

void GApplication::bindMenuItem(UMenuItem& item, const char* category, const char* name, const char16_t* title)
{
    GCommandManager* manager = GCommandManager::instance();
    GCommand* command = manager ? manager->addCommand(category, name, ConstString(title), UKeyCode()) : nullptr;
    if (!command || !item.setTarget(command, false))
        return;
    if (command->canDisableMenuItem() && !command->isEnabled())
        item.setEnabled(false);
    UMenu::showCommandKey(item, *manager, category, name);
}

UMenuBar* GApplication::createMainMenu()
{
    UMenuBar* bar = UApplication::createMainMenu();
    struct Binding
    {
        int32_t tag;
        const char* category;
        const char* name;
    };
    static constexpr Binding kBindings[] = {
        {kNewItem, "File", "New"},      {kOpenItem, "File", "Open"},     {kCloseItem, "File", "Close"},
        {kSaveItem, "File", "Save"},    {kSaveAsItem, "File", "Save As"}, {kRevertItem, "File", "Revert"},
        {kQuitItem, "File", "Quit"},    {kUndoItem, "Edit", "Undo"},     {kRedoItem, "Edit", "Redo"},
        {kCutItem, "Edit", "Cut"},      {kCopyItem, "Edit", "Copy"},     {kPasteItem, "Edit", "Paste"},
        {kDeleteItem, "Edit", "Delete"}, {kSelectAllItem, "Edit", "Select All"},
        {kSelectNoneItem, "Edit", "Select None"},
    };
    for (const Binding& binding : kBindings) {
        UMenu* menu = binding.tag <= kQuitItem ? getFileMenu() : getEditMenu();
        if (menu)
            bindItemByTag(*menu, binding.tag, binding.category, binding.name);
    }
    UMenuItem* revert = getMenuItem(kRevertItem);
    UMenu* file = revert ? revert->getParentMenu() : nullptr;
    if (!file)
        return bar;
    const int32_t at = file->indexOfItem(revert) + 1;
    file->insertItem(at, UMenu::kSeparatorTitle, 0, nullptr);
    if (UCommandMenuItem* item = file->appendCommand("File", "Preferences", u"Preferences...", at + 1, 0))
        item->setName(ConstString("preferences item"));
    file->appendCommand("File", "Key Commands", u"Key Commands...", at + 2, 0);
    return bar;
}

void GApplication::onMainWindowReady()
{
    UApplication::onMainWindowReady();
    updateRecentDocumentsMenus(nullptr);
}

void GApplication::onMenuDestroyed(UMenu* menu)
{
    auto kept = std::find(recentMenus_.begin(), recentMenus_.end(), menu);
    if (kept != recentMenus_.end()) {
        recentMenus_.erase(kept);
        return;
    }
    GCommandManager* manager = GCommandManager::instance();
    if (manager && manager->forgetMenu(menu))
        return;
    UApplication::onMenuDestroyed(menu);
}

void GApplication::setDocumentManager(CmObject* manager) { documentManager_ = manager; }

int32_t GApplication::interpretFile(const ConstString& name, bool perform)
{
    if (sameText(name, "New")) {
        if (perform)
            if (GDocument* document = newDocument(nullptr))
                document->release();
        return 1;
    }
    if (sameText(name, "Close")) {
        UDesktop* desktop = UDesktop::peek();
        // An active document without a window of its own is closed itself; other windows in
        // front (a start window, say) are not its and stay.
        GDocument* document = getActiveDocument();
        if (document && !(desktop && desktop->findWindowByModel("UWindow", document))) {
            if (!perform)
                return 1;
            IPtr<GDocument> keep(document);
            return closeDocument(*document) ? 1 : -1;
        }
        UWindow* front = desktop ? desktop->findWindowByType(0) : nullptr;
        if (!front)
            return 1;
        IPtr<UWindow> held(front);
        if (!perform)
            return front->canClose() ? 1 : 0;
        return front->close(true) ? 1 : -1;
    }
    const bool newVersion = sameText(name, "Save New Version");
    if (sameText(name, "Save") || newVersion) {
        GDocument* document = getActiveDocument();
        if (!document || !document->canSave())
            return -1;
        if (!perform)
            return 1;
        FPath* path = document->getPath();
        if (!path)
            return saveToOwnPath(*document) ? 1 : -1;
        if (!newVersion)
            return saveDocument(document, nullptr) ? 1 : -1;
        IPtr<FPath> previous(path);
        IPtr<FPath> version = IPtr<FPath>::adopt(static_cast<FPath*>(path->clone()));
        version->makeUnique();
        document->setPath(version);
        savingNewVersion_ = true;
        const bool saved = saveDocument(document, nullptr);
        savingNewVersion_ = false;
        if (saved)
            return 1;
        // As after a failed Save As, the document keeps the file it has, not one never written.
        document->setPath(previous);
        return -1;
    }
    if (sameText(name, "Open")) {
        if (!perform)
            return 1;
        // A cancelled dialog is no failure; a chosen file that did not open is.
        fileTried_ = false;
        GDocument* document = loadDocument(nullptr, false);
        if (!document)
            return fileTried_ ? -1 : 1;
        document->release();
        return 1;
    }
    if (sameText(name, "Save As")) {
        GDocument* document = getActiveDocument();
        if (!document)
            return -1;
        if (!perform)
            return 1;
        IPtr<FNPath> picked = IPtr<FNPath>::adopt(askSavePath(*document));
        if (!picked || !canSaveTo(*document, *picked))
            return -1;
        IPtr<FPath> previous(document->getPath());
        document->setPath(picked);
        if (saveDocument(document, nullptr))
            return 1;
        document->setPath(previous);
        return -1;
    }
    if (sameText(name, "Revert")) {
        GDocument* document = getActiveDocument();
        if (!document || !document->getPath())
            return -1;
        if (!perform)
            return 1;
        if (showAlert(u"Revert to the previously saved version?", u"Revert", u"Cancel") != 1)
            return 1;
        IPtr<GDocument> keep(document);
        IPtr<GDocument> reverted = IPtr<GDocument>::adopt(loadDocument(document->getPath(), true));
        // The document read again takes the old one's place: one document of the file stays.
        if (reverted && reverted.get() != document)
            discardDocument(*document);
        return 1;
    }
    if (sameText(name, "Key Commands")) {
        if (perform)
            openKeyCommandsDialog();
        return 1;
    }
    if (sameText(name, "Preferences")) {
        GPreferenceManager* preferences = GPreferenceManager::global();
        if (!preferences)
            return -1;
        if (perform)
            preferences->openEditor(nullptr);
        return 1;
    }
    if (sameText(name, "Quit")) {
        if (perform)
            if (UController* controller = UController::instance())
                controller->requestQuit(false);
        return 1;
    }
    return 0;
}

bool GApplication::saveToOwnPath(GDocument& document)
{
    if (document.getPath())
        return saveDocument(&document, nullptr);
    IPtr<FNPath> picked = IPtr<FNPath>::adopt(askSavePath(document));
    if (!picked || !canSaveTo(document, *picked))
        return false;
    document.setPath(picked);
    if (saveDocument(&document, nullptr))
        return true;
    // As after a failed Save As: the document stays without a file, not on one never written.
    document.setPath(nullptr);
    return false;
}

bool GApplication::closeDocument(GDocument& document)
{
    if (!canCloseDocument(document))
        return false;
    discardDocument(document);
    return true;
}

bool GApplication::canCloseDocument(GDocument& document)
{
    if (!document.isModified())
        return true;
    String question;
    if (FPath* path = document.getPath()) {
        question = UTranslator::translateText(u"Do you want to save the project \"%s\"?");
        const int32_t at = question.findNext(0, ConstString("%s"));
        if (at >= 0)
            question.replace(at, 2, path->getName());
    } else {
        question = UTranslator::translateText(u"Do you want to save this project?");
    }
    const String save(UTranslator::translateText(u"Save"));
    const String dontSave(UTranslator::translateText(u"Don't Save"));
    const String cancel(UTranslator::translateText(u"Cancel"));
    switch (showAlert(question.text16(), 1, save.text16(), dontSave.text16(), cancel.text16())) {
    case 1:
        return saveToOwnPath(document);
    case 2:
        return true;
    default:
        return false;
    }
}

bool GApplication::canQuit(bool logonEnding)
{
    if (!UApplication::canQuit(logonEnding))
        return false;
    // The active document is asked last: a Cancel at another one's question leaves it as it was
    // (a project that plays goes on playing). The questions run modally: a document that leaves
    // the list meanwhile is not asked.
    GDocument* const active = getActiveDocument();
    std::vector<GDocument*> order = documents_;
    std::stable_partition(order.begin(), order.end(), [active](GDocument* document) { return document != active; });
    for (GDocument* document : order) {
        if (std::find(documents_.begin(), documents_.end(), document) == documents_.end())
            continue;
        IPtr<GDocument> keep(document);
        if (!canCloseDocument(*document))
            return false;
    }
    return true;
}

void GApplication::discardDocument(GDocument& document)
{
    document.closeWindow();
    removeDocument(&document);
}

int32_t GApplication::interpretEdit(const ConstString& name, bool perform)
{
    if (sameText(name, "History")) {
        if (!current_)
            return 0;
        if (perform)
            openEditHistory(current_, nullptr);
        return 1;
    }
    const bool undo = sameText(name, "Undo");
    if (!undo && !sameText(name, "Redo"))
        return 0;
    GActionProcessor* history = current_;
    if (!history || history->isBusy() || !(undo ? history->getUndoAction() : history->getRedoAction()))
        return 0;
    if (!perform)
        return 1;
    IPtr<GActionProcessor> keep(history);
    return (undo ? history->undo() : history->redo()) ? 1 : -1;
}

int64_t GApplication::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("UpdateEditMenus")) {
        updateEditMenus();
        return 1;
    }
    if (message->isId("ServiceAction")) {
        const char16_t* command = message->getString16("Command");
        CmObject* path = message->getObject("Path");
        if (!command || std::u16string_view(command) != u"OpenFile" || !path || !path->isTypeOf("FPath", true))
            return 0;
        auto* file = static_cast<FPath*>(path);
        // A native path goes the way of a file handed to the program, which a derived
        // application may check and report; other paths are opened directly.
        if (file->isTypeOf("FNPath", true)) {
            String text;
            file->getFullPath(text);
            openDocument(text.text16(), 0);
        } else if (canOpen(file)) {
            IPtr<GDocument>::adopt(loadDocument(file, false));
        }
        return 1;
    }
    const bool perform = message->isId("Interpret");
    if (perform || message->isId("CanInterpret"))
        if (auto* action = static_cast<GAction*>(message->getObject("Action")); action && action->isTypeOf("GAction")) {
            int32_t answer = 0;
            if (sameText(action->getCategory(), "File"))
                answer = interpretFile(action->getName(), perform);
            else if (sameText(action->getCategory(), "Edit"))
                answer = interpretEdit(action->getName(), perform);
            if (answer != 0)
                return answer;
        }
    return UApplication::notify(message);
}

} // namespace vorn
