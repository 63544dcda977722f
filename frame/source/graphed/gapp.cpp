// GApplication: the document list, the current and default undo histories, saving and loading
// documents through object archives, the File and Edit commands and the Undo and Redo entries.
#include "graphed/gapp.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gdocument.h"
#include "graphed/grecentdocuments.h"
#include "gui/shell/ualertbox.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gaction.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/preferences/gpreferencemanager.h"
#include "storage/cmobjectarchive.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>

namespace vorn {

namespace {

bool sameText(const ConstString& a, const char* b)
{
    ConstString other(b);
    return a.length() == other.length() && a.compare(other) == 0;
}

} // namespace

GApplication* GApplication::get()
{
    UApplication* application = UApplication::getApplication();
    return application && application->isTypeOf("GApplication") ? static_cast<GApplication*>(application) : nullptr;
}

GApplication::GApplication(int32_t mode) : UApplication(mode)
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
    if (!document)
        return false;
    FPath* target = path && path->isTypeOf("FNPath") ? path : document->getPath();
    if (!target)
        return false;
    IPtr<FPath> keepTarget(target);
    FNFileSystem& files = FNFileSystem::instance();
    // The stream writes beside the file and puts itself in place only when closed whole.
    FStream* stream = files.createStream(target, kStreamRead | kStreamWrite, nullptr);
    if (!stream)
        return false;
    bool written = false;
    {
        CmObjectArchive archive(*stream, true);
        written = archive.writeObject(document) && archive.getResult() == 0 && stream->isOk();
    }
    if (!written && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->discard();
    const bool closed = files.closeStream(stream);
    if (!written || !closed)
        return false;
    if (!path && document->getPath())
        addRecentDocument(document->getPath());
    document->clearModified();
    return true;
}

GDocument* GApplication::loadDocument(FPath* path, bool reopen)
{
    if (!path)
        return nullptr;
    IPtr<FPath> keepPath(path);
    if (!reopen)
        for (GDocument* open : documents_)
            if (open->getPath() && open->getPath()->isEqual(path)) {
                open->addRef();
                return open;
            }
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(path, kStreamRead, nullptr);
    if (!stream)
        return nullptr;
    CmObject* object = nullptr;
    {
        CmObjectArchive archive(*stream, false);
        object = archive.readObject("GDocument");
    }
    files.closeStream(stream);
    if (!object)
        return nullptr;
    auto* document = static_cast<GDocument*>(object);
    document->setPath(path);
    if (!document->hasContent()) {
        document->release();
        return nullptr;
    }
    document->openMainWindow(0);
    addRecentDocument(document->getPath());
    return document;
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

UMenu* GApplication::addRecentDocumentsMenu(const ConstString& title)
{
    auto* menu = new UMenu(title);
    recentMenus_.push_back(IPtr<UMenu>::adopt(menu));
    updateRecentDocumentsMenus(menu);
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
            String full;
            recent.at(i)->getFullPath(full);
            String text;
            text.printf8("%d ", i + 1);
            text.append(shortenInMiddle(full, kShownLength));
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
    String full;
    path->getFullPath(full);
    String question(u"File \"");
    question.append(full);
    question.append8("\" does not exist. Do you want to remove it from the recent file list?");
    if (showAlert(String(question).text16(), u"Remove", u"Keep") == 1 && recent.remove(path))
        updateRecentDocumentsMenus(nullptr);
    return false;
}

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
        if (!document || !document->isModified())
            return -1;
        if (!perform)
            return 1;
        // Without a path the save dialog would be asked: the command ends here.
        FPath* path = document->getPath();
        if (!path)
            return -1;
        if (newVersion) {
            IPtr<FPath> version = IPtr<FPath>::adopt(static_cast<FPath*>(path->clone()));
            version->makeUnique();
            document->setPath(version);
        }
        return saveDocument(document, nullptr) ? 1 : -1;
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
        if (reverted)
            document->closeWindow();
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

int32_t GApplication::interpretEdit(const ConstString& name, bool perform)
{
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
