// GCommandEditController, openKeyCommandsDialog and the start-up procedure
// "GCommandEditController", which copies the factory key sets.
#include "graphed/gcommded.h"

#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "collect/wildcard.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "graphed/ukeycodeedit.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/fileselection.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/ustringlist.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/gkeycommand.h"
#include "gui/menus/gmacrocommand.h"
#include "gui/shell/ualertbox.h"
#include "gui/shell/ucommondialog.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/upresetcontrols.h"
#include "gui/values/upresetlistvalue.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstdio>
#include <memory>
#include <string_view>

namespace vorn {

namespace {

// Nothing in this file calls copyFactoryKeySets directly. This static object carries its address,
// so the copy does not depend on the dialog ever being opened.
OneTimeProcedure gCopyKeySets(true, &copyFactoryKeySets, "GCommandEditController", 50);

constexpr const char* kAlternateFolder = "Alt_Keycommands";
// The key list and the key-set list: a click picks the one row that Remove, Load Set and
// Delete Set act on.
constexpr uint64_t kPickedRowStyle = UMatrixView::kRowSelection | UMatrixView::kSingleSelection;

// Copies the folder's files and, recursively, its folders into the target folder, which is
// made first; false as soon as a folder or a file could not be copied (a full disk) or a folder
// could not be listed whole (its mode taken away).
bool copyFolder(FNFileSystem& files, FPath* from, FNPath* to)
{
    // The target is made before the source is listed, so an empty source folder still yields an
    // empty copy. A failure here leaves nothing to iterate and ends this level at once.
    if (!files.createFolder(to))
        return false;
    FFileIterator* iterator = files.newIterator(from, 0);
    if (!iterator)
        return false;
    bool copied = true;
    // The first failed copy ends the loop, at this level and at the levels above it, because a
    // recursive call hands its result back through the same flag. What was copied by then stays on
    // disk, and removing it is left to copyFactoryKeySets.
    while (copied) {
        FPath* entry = iterator->next();
        if (!entry)
            break;
        if (entry->getKind() == kFile) {
            copied = files.copy(entry, to, nullptr, nullptr) != nullptr;
        } else {
            // The inner target has the same name one level deeper: a folder "A" met while filling
            // "Alt_Keycommands" goes to "Alt_Keycommands/A". The source is cloned so that the
            // recursion works on a path of its own while this level's iterator is still in use.
            IPtr<FNPath> inner = IPtr<FNPath>::adopt(new FNPath(entry->getName(), *to, kFolder));
            IPtr<FPath> source = IPtr<FPath>::adopt(static_cast<FPath*>(entry->clone()));
            copied = copyFolder(files, source, inner);
        }
    }
    // A null from next() ends the loop both after the last entry and when the listing broke off,
    // so the iterator is asked which it was. The test is joined with the earlier result, so a
    // failed copy is not turned into a success by a complete listing.
    copied = copied && iterator->isListingWhole();
    iterator->release();
    return copied;
}

// The control bound to the value.
struct ControlOfValue : CmObjectFilter
{
    explicit ControlOfValue(const UValue* bound) : value(bound) {}
    bool test(CmObject* item) override
    {
        // The type is checked before the cast, since the search through the window meets views
        // that are not controls. The values are compared by address, so a null value would match a
        // control that has none; the caller rules that out before searching.
        return item && item->isTypeOf("UControl", true) && static_cast<UControl*>(item)->getValue() == value;
    }
    const UValue* value;
};

// Null gives false, so callers can pass an entry's object unchecked. Macros are meant to pass as
// well: storeSelection uses this test first and picks the macros out afterwards.
bool isCommandObject(const CmObject* object)
{
    return object && object->isTypeOf("GCommand", true);
}

bool sameText(const ConstString& a, const ConstString& b)
{
    return a.length() == b.length() && a.compare(b) == 0;
}

bool elementNamed(FTagNode* element, const char* name)
{
    // A missing element matches no name, which lets viewCreated call this without a check of its
    // own.
    return element && sameText(element->getName(), ConstString(name));
}

// Every entry below the root (collapsed ones collected), depth first, parents before children.
std::vector<GTreeEntry*> allEntries(GTree* tree)
{
    std::vector<GTreeEntry*> out;
    if (!tree || !tree->getRoot())
        return out;
    // An explicit stack replaces recursion. The root is walked but not returned.
    std::vector<GTreeEntry*> pending{tree->getRoot()};
    while (!pending.empty()) {
        GTreeEntry* entry = pending.back();
        pending.pop_back();
        if (entry != tree->getRoot())
            out.push_back(entry);
        // Expanding comes before counting, because a collapsed entry may not have its sub-entries
        // yet. Callers also use this as a side effect: opening and selectCommand drop the returned
        // list and want just the collected entries.
        tree->expand(entry);
        // Children are pushed last to first, so the first one is popped next. For a root with A
        // (a1, a2) and B the stack goes B, A, then B, a2, a1, and the result is A, a1, a2, B.
        // search and storeSelection rely on this order, which keeps the commands of a category
        // together.
        for (int32_t i = entry->countSubEntries() - 1; i >= 0; --i)
            pending.push_back(entry->getSubEntry(i));
    }
    return out;
}

// The text prompt titled "Name"; false when it was cancelled or the name is empty.
bool askName(String& name)
{
    return askText(u"Name", u"Name", nullptr, name, false) && !name.isEmpty();
}

} // namespace

// Returns true whatever happened. A user folder that exists stops the copy even when it is empty,
// so sets a user has deleted do not come back, and factory sets added later do not reach that
// user.
bool copyFactoryKeySets()
{
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> user =
        IPtr<FNPath>::adopt(new FNPath(ConstString(kAlternateFolder), kUserSettingsFolder, kFolder, nullptr, false));
    IPtr<FNPath> factory =
        IPtr<FNPath>::adopt(new FNPath(ConstString(kAlternateFolder), kProgramFolder, kFolder, nullptr, false));
    // The copy is made once, for a user without the folder: one cut short would stand for the
    // factory's sets for good, so what it made goes and the next start copies them again.
    if (!files.exists(user) && files.exists(factory) && !copyFolder(files, factory, user))
        files.removeFolder(user, true);
    return true;
}

// False means that the dialog could not be shown, because the manager, the user interface
// description or the "KeyCommands" template is absent. True says that it was run, not that any key
// was changed.
bool openKeyCommandsDialog()
{
    GCommandManager* manager = GCommandManager::instance();
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    if (!manager || !description || !description->findTemplate("KeyCommands"))
        return false;
    // The controller is held here for the length of the run. Its destructor, which brings the
    // menus up to date after changes, runs when this reference is the last to go.
    IPtr<GCommandEditController> controller = IPtr<GCommandEditController>::adopt(new GCommandEditController(manager));
    controller->runDialog(0x3001, u"Key Commands");
    return true;
}

// Remembers the selection from one dialog to the next within a run of the program. It starts with
// an empty name, which opening reads as "nothing to select".
GCommand& GCommandEditController::lastSelectedCommand()
{
    // Left to the end of the process, as the last executed command is.
    static GCommand* last = new GCommand("", "", ConstString(u""));
    return *last;
}

// Each value ties a name to a tag: the name is what getValueByName looks up, as is done for
// "search", and the tag is what valueChanged switches on. A new button needs both, and a case in
// that switch.
GCommandEditController::GCommandEditController(GCommandManager* manager, const char* templateName)
    : UDialogController(templateName), manager_(manager)
{
    newValue(this, kOk, "ok");
    newValue(this, kResetAll, "resetAll");
    newValue(this, kExpandAll, "expandAll");
    newValue(this, kCollapseAll, "collapseAll");
    newStringValue(this, kAssignedCommand, "assignedCommand");
    newValue(this, kFindCommandFromKey, "findCommandFromKey");
    newValue(this, kRemoveKeyCommand, "removeKeyCommand");
    newValue(this, kAssignKeyCommand, "assignKeyCommand");
    newValue(this, kResetCurrent, "resetCurrent");
    newStringValue(this, kSearchText, "searchText");
    newValue(this, kSearch, "search");
    newValue(this, kStorageFilter, "storageFilter");
    newValue(this, kImportKeyFile, "importKeyFile");
    newValue(this, kStoreAlternateSet, "storeAlternateSet");
    newValue(this, kDeleteAlternateSet, "deleteAlternateSet");
    newValue(this, kLoadAlternateSet, "loadAlternateSet");
    newValue(this, kShowMacros, "showMacros");
    newValue(this, kNewMacro, "newMacro");
    newValue(this, kDeleteMacro, "deleteMacro");
    newValue(this, kAddToMacro, "addToMacro");
}

GCommandEditController::~GCommandEditController()
{
    // "Before Close" removes the idle client too. It is repeated here for a controller that goes
    // without having received that message, since a client left registered would be called after
    // its end.
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    if (presetController_)
        presetController_->release();
    // Has to come before the views are released below, because it reaches the command viewer and
    // the key input through those same pointers.
    detachViews();
    // While the macro panel is out of the window no parent holds it, so its reference belongs to
    // this controller. While it is in the window the parent owns it, and a release here would be
    // one too many.
    if (macroPanelOut_ && macroPanel_)
        macroPanel_->release();
    // The menus are rebuilt once at the end, not after each change. A new method that alters keys
    // or macros must therefore set modified_, or the menus keep showing the old shortcuts.
    if (modified_ && manager_) {
        manager_->updateMenuShortcuts();
        manager_->updateMacroMenus();
    }
    // Gives back the second reference that createView took. A view whose element was not in the
    // template is still null and is skipped.
    for (UView* view : {static_cast<UView*>(commandTree_), static_cast<UView*>(macroTree_),
                        static_cast<UView*>(keyList_), static_cast<UView*>(keySetList_),
                        static_cast<UView*>(keyInput_)})
        if (view)
            view->release();
}

GTreeViewer* GCommandEditController::commandViewer() const
{
    return commandTree_ ? commandTree_->getTreeViewer() : nullptr;
}

GTreeViewer* GCommandEditController::macroViewer() const
{
    return macroTree_ ? macroTree_->getTreeViewer() : nullptr;
}

// Builds the five views that this controller fills itself. Each name is served once: the member
// set by the first element makes a second one of that name fall through to null, as an unknown
// name does. That keeps one pointer from standing for two views.
UView* GCommandEditController::createView(FTagNode* element, UIDescription* description)
{
    if (!element || !manager_)
        return nullptr;
    // The builder asks only for view elements.
    const URect frame(static_cast<FViewNode*>(element)->getRect());
    UView* made = nullptr;
    if (elementNamed(element, "commandTree") && !commandTree_) {
        // The command tree sorts its children, while the macro tree below is made without that
        // flag. There the order of the entries is the order of a macro's steps, and
        // deleteFromMacroTree and addToMacro use an entry's position as the step's index.
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), manager_, GTree::kSortsChildren |
                                                                                     GTree::kReferencesObjects));
        commandInformer_ = new GCommandInformer(tree, manager_);
        // The flag has to be set before setupColumns runs, since the informer decides by it
        // whether there is a "Store" column.
        commandInformer_->setStoreShown(false);
        commandTree_ = new GTreeView(frame, commandInformer_, GTreeViewerBase::kWithHeader | GTreeViewerBase::kHideRoot, 6);
        // The creating reference is given up once the view has the informer. commandInformer_
        // stays as a borrowed pointer, valid as long as commandTree_ is held, which is why other
        // methods test commandTree_ before using it.
        commandInformer_->release();
        IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList());
        commandInformer_->setupColumns(*columns);
        commandTree_->setColumns(columns);
        // Makes a moved focus arrive in onChanged, which then refills the key list. The macro tree
        // gets no such link: its focus is read when a macro button is pressed.
        FObject::addDependent(commandViewer(), this);
        made = commandTree_;
    } else if (elementNamed(element, "keyList") && !keyList_) {
        keyList_ = new UStringList(frame, kPickedRowStyle, 0, u"Keys");
        // Named after its column, so that the builder keeps the name and the column its title
        // (a one-column list shows its name as the column's title).
        keyList_->setName(ConstString(u"Keys"));
        keyList_->attachSelectionTarget(this, kKeyList);
        made = keyList_;
    } else if (elementNamed(element, "keyInput") && !keyInput_) {
        keyInput_ = new UKeyCodeEdit(frame);
        FObject::addDependent(keyInput_, this);
        made = keyInput_;
    } else if (elementNamed(element, "macroView") && !macroTree_) {
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), manager_, GTree::kReferencesObjects));
        macroInformer_ = new GMacroCommandInformer(tree, manager_, this);
        macroTree_ = new GTreeView(frame, macroInformer_, 0, 6);
        macroInformer_->release();
        macroTree_->setName(ConstString(u"Macros"));
        made = macroTree_;
    } else if (elementNamed(element, "altKeySetList") && !keySetList_) {
        keySetList_ = new UStringList(frame, kPickedRowStyle, 0, u"Alternative Key Sets");
        keySetList_->setName(ConstString(u"Alternative Key Sets"));
        made = keySetList_;
    }
    if (!made)
        return nullptr;
    // One reference for the window, one kept here until the controller goes.
    made->addRef();
    attached_ = true;
    return made;
}

// Both pointers are borrowed from the window, without a reference taken. That changes for the
// panel when viewsCreated or toggleMacros takes it out of its parent.
void GCommandEditController::viewCreated(UView* view, FTagNode* element)
{
    if (elementNamed(element, "showMacros"))
        macroSwitch_ = view;
    else if (elementNamed(element, "macroControls"))
        macroPanel_ = view;
}

void GCommandEditController::viewsCreated(UView* top, FTagNode* templateElement)
{
    // The dialog opens with the macros hidden. The panel is built in its place and then taken out,
    // and its parent is remembered because a removed view can no longer name it. A template
    // without the panel leaves everything here untouched.
    if (macroPanel_ && !macroPanelOut_ && macroPanel_->getParent()) {
        macroPanelParent_ = macroPanel_->getParent();
        macroPanelParent_->removeView(macroPanel_);
        macroPanelOut_ = true;
    }
    if (macroSwitch_)
        macroSwitch_->setName(ConstString(u"Show Macros"));
}

bool GCommandEditController::testCondition(const char* name)
{
    // Lets the template leave out its macro parts when macros are disabled. Without a manager the
    // answer is false as well.
    if (sameText(ConstString(name), ConstString("macroCommands")))
        return manager_ && manager_->areMacrosEnabled();
    return UDialogController::testCondition(name);
}

IController* GCommandEditController::getSubController(const char* name)
{
    // The null test has to come first, because building a string_view from a null pointer is
    // undefined.
    if (!name || std::string_view(name) != "Preset")
        return UDialogController::getSubController(name);
    // Made at the first request and then reused, so repeated requests share one preset value. The
    // destructor releases it. Without a preset pool the controller is still made, with a null
    // list.
    if (!presetController_) {
        FPresetPool* pool = FPresetPool::instance();
        FPresetList* list = pool ? pool->getPresetList(u"KeyCommands", kPresetListFolder, nullptr) : nullptr;
        presetController_ = new UPresetController(new UPresetListValue(this, list, this));
        // The value holds the list from here on.
        if (list)
            list->releaseList();
    }
    return presetController_->asController();
}

CmObject* GCommandEditController::createPresetObject(CmObject* context)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    // With the "Store" column shown and no command marked there is nothing to save, and null is
    // returned instead of an empty preset.
    if (!storeSelection(*attributes))
        return nullptr;
    // The smart pointer drops its reference on return, so one more is taken for the caller, who
    // then owns the object.
    attributes->addRef();
    return attributes.get();
}

bool GCommandEditController::applyPresetObject(CmObject* context, CmObject* object)
{
    if (!manager_ || !object || !object->isTypeOf("FAttributes", true))
        return false;
    // The type was checked above, so the cast holds. A failed restore returns before modified_ is
    // set. After a successful one the trees are rebuilt, since a preset can bring macros as well
    // as keys.
    if (!manager_->restore(*static_cast<FAttributes*>(object)))
        return false;
    modified_ = true;
    refreshAll(true);
    return true;
}

void GCommandEditController::detachViews()
{
    // Called at "Before Close" and again from the destructor. The flag makes the second call do
    // nothing.
    if (!attached_)
        return;
    attached_ = false;
    if (GTreeViewer* viewer = commandViewer())
        FObject::removeDependent(viewer, this);
    if (keyInput_)
        FObject::removeDependent(keyInput_, this);
}

// Messages handled in full return here: "Idle" and "Interpret" do not reach the base class. The
// opening and closing messages go on to it after the work done for them.
int64_t GCommandEditController::notify(FMessage* message)
{
    if (!message)
        return 0;
    // The modal run's start stands for the opening where the window announces none before.
    if (message->isId("Before Open") || message->isId("Window beginModal")) {
        // A window that announces both messages would otherwise run opening twice, and the second
        // pass would find the preselected command already cleared.
        if (!opened_)
            opening();
    } else if (message->isId("Idle")) {
        UController* controller = UController::instance();
        if (pressSearched_ && controller && controller->getMouseButtons() == 0)
            pressSearched_ = false;
        return 0;
    } else if (message->isId("Before Close")) {
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
        // The selection is read while the tree is still there. Its content is assigned to the
        // remembered command, so no pointer to a command is kept that might be deleted before the
        // dialog opens again.
        if (GCommand* command = getSelectedCommand())
            lastSelectedCommand().assign(*command);
        detachViews();
    } else if (message->isId("Interpret")) {
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        // The menu command that opens the dialog closes it when it is given again while the dialog
        // is up. Returning 1 reports it as handled, and any other action gets 0.
        if (action && action->isTypeOf("GAction") && sameText(action->getCategory(), ConstString("File")) &&
            sameText(action->getName(), ConstString("Key Commands"))) {
            cancelDialog();
            return 1;
        }
        return 0;
    }
    return UDialogController::notify(message);
}

void GCommandEditController::opening()
{
    opened_ = true;
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
    fillAlternateSetList();
    // The returned list is dropped on purpose; the call is made so that the entries of collapsed
    // categories exist from the start.
    if (commandTree_)
        allEntries(commandInformer_->getTree());
    // A command handed over by whoever opened the editor wins over the one of the last close,
    // and is used once.
    GCommand& preselected = GCommand::preselectedCommand();
    GCommand& last = preselected.getName().isEmpty() ? lastSelectedCommand() : preselected;
    // The remembered object only carries the names, so the manager's own command is looked up by
    // category and name. If it has gone in the meantime, for example a deleted macro, nothing is
    // selected.
    if (manager_ && !last.getName().isEmpty())
        if (GCommand* command = manager_->findCommand(last.getCategory().text8(), last.getName().text8()))
            selectCommand(command);
    preselected.setName(ConstString(""));
}

void GCommandEditController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    // The two views are told apart by address before the general value case. Whatever the viewer
    // reports leads to a refill, because the message number is not looked at.
    if (commandTree_ && changedObject == commandViewer()) {
        refillKeyList();
        return;
    }
    if (keyInput_ && changedObject == keyInput_) {
        updateAssignedCommand();
        return;
    }
    if (changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        valueChanged(value->getTag(), value->getInt());
        return;
    }
    UDialogController::onChanged(changedObject, message);
}

void GCommandEditController::valueChanged(int32_t tag, int32_t value)
{
    // Buttons act on a non-zero value only, so their return to 0 does not run the action a second
    // time. The four tags listed here must pass with 0 too: switching the "Store" filter off
    // arrives as 0, for instance, and would otherwise be lost.
    const bool everyChange = tag == kOk || tag == kShowMacros || tag == kStorageFilter || tag == kSearchText;
    if (!everyChange && value == 0)
        return;
    switch (tag) {
    case kOk:
        // Closing through cancelDialog discards nothing, because assignments go to the manager at
        // the moment they are made. What is left to do on OK is writing them to the file.
        cancelDialog();
        // The keys stay assigned for this run; a file that could not be written is told, so
        // that the user does not count on finding them at the next start.
        if (manager_ && !manager_->writeKeyCommandsFile())
            alertFileFailure(ConstString(UTranslator::translateText(u"The key commands could not be saved.")), 0);
        break;
    case kResetAll: resetAll(); break;
    case kExpandAll:
        if (GTreeViewer* viewer = commandViewer())
            viewer->expandAll(true);
        break;
    case kCollapseAll:
        if (GTreeViewer* viewer = commandViewer())
            viewer->expandAll(false);
        break;
    case kFindCommandFromKey: findCommandFromKey(); break;
    case kRemoveKeyCommand: removeKey(); break;
    case kAssignKeyCommand: assignKey(); break;
    case kResetCurrent: resetCurrent(); break;
    case kSearchText:
        search();
        // A press on the Search button takes the focus from the field, which commits its text:
        // that search stands for the press's click too (one click, one search). A press that
        // ends off the button clicks nothing; the idle pass then drops the mark.
        pressSearched_ = isPointerOverSearchButton();
        break;
    case kSearch:
        if (!pressSearched_)
            search();
        pressSearched_ = false;
        break;
    case kStorageFilter: setStoreShown(value > 0); break;
    case kImportKeyFile:
        // No modified_ is set here because refreshAll(true) goes through rebuildTrees, which sets
        // it.
        if (manager_ && manager_->importKeyCommands())
            refreshAll(true);
        break;
    case kStoreAlternateSet: {
        String name;
        if (askName(name))
            storeAlternateSet(name);
        break;
    }
    case kDeleteAlternateSet: deleteAlternateSet(); break;
    case kLoadAlternateSet: loadAlternateSet(); break;
    case kShowMacros: toggleMacros(); break;
    case kNewMacro: newMacro(); break;
    case kDeleteMacro: deleteFromMacroTree(); break;
    case kAddToMacro: addToMacro(); break;
    default: break;
    }
}

bool GCommandEditController::isPointerOverSearchButton() const
{
    UWindow* dialog = getDialog();
    // A null value is caught before the search, since the filter would then accept the first
    // control without a value.
    ControlOfValue filter(getValueByName("search"));
    UView* button = dialog && filter.value ? dialog->findSubView(filter, true) : nullptr;
    UPoint where;
    // The mouse position is taken relative to the button, so the rectangle starts at 0, 0 wherever
    // the button lies in the dialog. For a button 80 wide and 20 high, the point 90, 5 is outside.
    return button && button->getMousePosition(where) &&
           URect(0, 0, button->getWidth(), button->getHeight()).pointInside(where);
}

// Null when nothing has the focus and also when a category has it. The key and reset handlers
// depend on this and do nothing for a selected category.
GCommand* GCommandEditController::getSelectedCommand() const
{
    GTreeViewer* viewer = commandViewer();
    GTreeEntry* focus = viewer ? viewer->getFocus() : nullptr;
    CmObject* object = focus ? focus->getObject() : nullptr;
    return isCommandObject(object) ? static_cast<GCommand*>(object) : nullptr;
}

bool GCommandEditController::selectCommand(GCommand* command)
{
    GTreeViewer* viewer = commandViewer();
    if (!viewer || !command)
        return false;
    // The tree is expanded first, because the entry of a command in a collapsed category may not
    // exist yet and findEntryOf would miss it.
    allEntries(commandInformer_->getTree());
    GTreeEntry* entry = commandInformer_->getTree()->findEntryOf(command);
    if (!entry)
        return false;
    return viewer->showEntry(entry, false, true, true);
}

// Needed whenever commands or macros come or go; plain key changes do without it. Entry pointers
// taken before the call must not be used afterwards, so newMacro looks its entry up after it.
void GCommandEditController::rebuildTrees()
{
    modified_ = true;
    if (macroTree_) {
        GTree* tree = macroInformer_->getTree();
        // The root is opened again after the refresh, so that the list of macros stays visible.
        tree->refreshEntry(tree->getRoot());
        tree->setOpen(tree->getRoot(), true);
        tree->changed(kMsgChanged);
        macroViewer()->updateContentSize(true, true);
        macroViewer()->invalidate();
    }
    if (commandTree_) {
        GTree* tree = commandInformer_->getTree();
        // A refresh limited to the "Macro" category leaves the entries of the other categories
        // alone. If the category has no entry yet, as with the first macro, the whole tree is
        // refreshed so that it can appear.
        GCommandCategory* macros = manager_ ? manager_->findCategory("Macro") : nullptr;
        GTreeEntry* macroEntry = macros ? tree->findEntryOf(macros) : nullptr;
        // A refresh from the root makes new entries: the selected command is selected again.
        IPtr<GCommand> selected(getSelectedCommand());
        tree->refreshEntry(macroEntry ? macroEntry : tree->getRoot());
        tree->changed(kMsgChanged);
        // Reselects only when the refresh lost the selection. If the command itself was deleted,
        // selectCommand finds no entry and the selection stays empty. The held reference keeps the
        // pointer valid until then.
        if (selected && !getSelectedCommand())
            selectCommand(selected);
        commandViewer()->updateContentSize(true, true);
        commandViewer()->invalidate();
    }
}

void GCommandEditController::refreshAll(bool rebuild)
{
    // The rebuild has to precede the refill, because the key list is read from the selected
    // command and a rebuild can change the selection. Callers pass false when just key assignments
    // changed.
    if (rebuild)
        rebuildTrees();
    if (GTreeViewer* viewer = commandViewer())
        viewer->invalidate();
    refillKeyList();
    updateAssignedCommand();
}

void GCommandEditController::refillKeyList()
{
    if (!keyList_)
        return;
    // The rows are cleared before the checks, so selecting a category leaves an empty list and not
    // the keys of the command selected before.
    keyList_->removeAllRows();
    GCommand* command = getSelectedCommand();
    if (!command || !manager_)
        return;
    std::vector<GKeyCommand*> keys;
    manager_->collectKeyCommands(command->getCategory().text8(), command->getName().text8(), keys);
    // Rows are added in the order of collectKeyCommands. removeKey collects the keys again and
    // uses the row number as index, so sorting or filtering here would make it remove the wrong
    // key.
    for (GKeyCommand* key : keys) {
        String text;
        key->getKey().toString(text, true, false);
        keyList_->addRowString(text.text16());
    }
    // With a row already picked, Remove works without a further click.
    if (keyList_->countRows() > 0)
        keyList_->selectRow(0);
}

void GCommandEditController::updateAssignedCommand()
{
    String text;
    if (keyInput_ && manager_) {
        String keyText;
        keyInput_->getKey().toString(keyText, true, false);
        // An empty key text means that no key was entered, and then nothing is looked up. The text
        // stays empty as well for a free key and for one whose command the manager does not know.
        GKeyCommand* holder = keyText.isEmpty() ? nullptr : manager_->findKeyCommand(keyInput_->getKey());
        GCommand* command =
            holder ? manager_->findCommand(holder->getCategory().text8(), holder->getName().text8()) : nullptr;
        if (command) {
            GCommandCategory* category = manager_->findCategory(command->getCategory().text8());
            // Builds category title, " - " and command title, such as "File - Save". A category
            // that cannot be found is shown by its plain name.
            text = category ? category->getTitle() : command->getCategory();
            text.append8(" - ");
            text.append(command->getTitle());
        }
    }
    setString(kAssignedCommand, text);
}

void GCommandEditController::assignKey()
{
    GCommand* command = getSelectedCommand();
    if (!command || !keyInput_ || !keyList_ || !manager_)
        return;
    const UKeyCode key = keyInput_->getKey();
    String keyText;
    key.toString(keyText, true, false);
    if (keyText.isEmpty())
        return;
    // A key that the command already has ends the call without a question. The row texts can be
    // compared because refillKeyList formats them with the same toString arguments as the text
    // above.
    for (int32_t row = 0; row < keyList_->countRows(); ++row)
        if (sameText(ConstString(keyList_->getRowText(row)), keyText))
            return;
    // The question is asked only if the holder's command is known. A key held for a command that
    // the manager cannot find is reassigned silently.
    if (GKeyCommand* holder = manager_->findKeyCommand(key))
        if (GCommand* other = manager_->findCommand(holder->getCategory().text8(), holder->getName().text8())) {
            GCommandCategory* category = manager_->findCategory(other->getCategory().text8());
            String question(u"\"");
            question.append(keyText);
            question.append8("\" is already used as key command by \"");
            question.append(category ? static_cast<const ConstString&>(category->getTitle()) : other->getCategory());
            question.append8("->");
            question.append(other->getTitle());
            question.append8("\".\nDo you want to reassign this existing key command?");
            // The result 1 stands for the first button, "Assign". Any other answer leaves both
            // commands as they were.
            if (showAlert(question.text16(), u"Assign", u"Cancel") != 1)
                return;
        }
    // Takes the key from its present holder first, so that it does not end up with two commands.
    manager_->unassignKey(key);
    manager_->assignKey(command->getCategory().text8(), command->getName().text8(), key);
    modified_ = true;
    if (GTreeViewer* viewer = commandViewer())
        viewer->invalidate();
    refillKeyList();
    updateAssignedCommand();
}

void GCommandEditController::removeKey()
{
    if (!keyList_ || !manager_)
        return;
    const int32_t row = keyList_->getSelection();
    if (row < 0 || row >= keyList_->countRows())
        return;
    const String rowText(keyList_->getRowText(row));
    UKeyCode key;
    if (GCommand* command = getSelectedCommand()) {
        std::vector<GKeyCommand*> keys;
        manager_->collectKeyCommands(command->getCategory().text8(), command->getName().text8(), keys);
        // Guards against a list on screen that is longer than the keys the command has now.
        if (row >= int32_t(keys.size()))
            return;
        // The key comes from the manager and not from the row's text, so it does not depend on
        // reading the displayed text back. The text is parsed only where no command is selected.
        key = keys[size_t(row)]->getKey();
    } else {
        key.fromString(rowText, true);
    }
    String question(u"Do you want to remove this key command\n\"");
    question.append(rowText);
    question.append8("\" ?");
    if (showAlert(question.text16(), u"Remove", u"Cancel") != 1)
        return;
    // If nothing was unassigned, the row stays and the dialog does not count as changed.
    if (!manager_->unassignKey(key))
        return;
    keyList_->removeRow(row);
    modified_ = true;
    if (GTreeViewer* viewer = commandViewer())
        viewer->invalidate();
    if (keyInput_) {
        String shown;
        keyInput_->getText(shown);
        if (sameText(shown, rowText))
            keyInput_->clearKey();
    }
}

void GCommandEditController::findCommandFromKey()
{
    if (!keyInput_ || !manager_)
        return;
    String shown;
    keyInput_->getText(shown);
    if (shown.isEmpty())
        return;
    // A free key leaves the selection where it is. A holder whose command is unknown does so too,
    // because selectCommand accepts null and returns false.
    if (GKeyCommand* holder = manager_->findKeyCommand(keyInput_->getKey()))
        selectCommand(manager_->findCommand(holder->getCategory().text8(), holder->getName().text8()));
}

void GCommandEditController::resetCurrent()
{
    GCommand* command = getSelectedCommand();
    if (!command || !manager_)
        return;
    IPtr<GCommand> keep(command);
    // The command's present keys go first, including those it did not have by default, so exactly
    // the defaults can be put back.
    manager_->unassignKeys(command->getCategory().text8(), command->getName().text8());
    for (int32_t i = 0; i < command->countDefaultKeys(); ++i) {
        const UKeyCode key = command->getDefaultKey(i);
        // A default key may meanwhile belong to another command, which loses it here without a
        // question. If this command's default is Ctrl+S and the user gave Ctrl+S to another one,
        // that other command has one key fewer afterwards.
        manager_->unassignKey(key);
        manager_->assignKey(command->getCategory().text8(), command->getName().text8(), key);
    }
    modified_ = true;
    refreshAll(false);
}

void GCommandEditController::resetAll()
{
    if (!manager_ || showAlert(u"Do you want to reset all key commands?", u"Reset All", u"Cancel") != 1)
        return;
    manager_->resetKeyCommands();
    modified_ = true;
    refreshAll(false);
}

void GCommandEditController::search()
{
    String text;
    getValueText(kSearchText, text);
    if (text.isEmpty() || !commandTree_)
        return;
    String pattern;
    // Stars are added only where they are missing, so the text matches anywhere in a title: "save"
    // becomes "*save*", "save*" becomes "*save*", and a lone "*" stays as it is and matches any
    // title.
    if (text.getChar16(0) != u'*')
        pattern.append(ConstString(u"*"));
    pattern.append(text);
    if (text.getChar16(text.length() - 1) != u'*')
        pattern.append(ConstString(u"*"));
    IPtr<CmRegularExpression> expression =
        IPtr<CmRegularExpression>::adopt(new CmRegularExpression(String(pattern).text16(), false));
    const std::vector<GTreeEntry*> entries = allEntries(commandInformer_->getTree());
    GCommand* selected = getSelectedCommand();
    // The first pass starts behind the selected command and the second at the top, so repeated
    // searches step from hit to hit and wrap round. With hits A, B and C and B selected, the next
    // search shows C and the one after it A. Without a selected command the first pass covers the
    // whole list and the second is not needed.
    for (int pass = 0; pass < 2; ++pass) {
        const bool skipping = pass == 0 && selected;
        bool skip = skipping;
        const CmObject* previousCategory = nullptr;
        for (GTreeEntry* entry : entries) {
            // Entries up to and including the selected one are passed over. In the second pass it
            // takes part again, so a single hit is found once more.
            if (skip) {
                if (entry->getObject() == selected)
                    skip = false;
                continue;
            }
            if (!isCommandObject(entry->getObject()))
                continue;
            auto* command = static_cast<GCommand*>(entry->getObject());
            if (expression->match(command->getTitle().text16())) {
                commandViewer()->showEntry(entry, false, true, true);
                return;
            }
            GTreeEntry* parent = entry->getParentEntry();
            const CmObject* category = parent ? parent->getObject() : nullptr;
            // A matching category title leads to the first command examined in it. Since the first
            // pass starts behind the selection, repeated searches for a category's title walk
            // through its commands one by one. previousCategory saves testing the same title again
            // for each command.
            if (category != previousCategory && category && category->isTypeOf("GCommandCategory", true) &&
                expression->match(static_cast<const GCommandCategory*>(category)->getTitle().text16())) {
                commandViewer()->showEntry(entry, false, true, true);
                return;
            }
            previousCategory = category;
        }
        if (!skipping)
            return;
    }
}

void GCommandEditController::setStoreShown(bool shown)
{
    if (!commandTree_)
        return;
    commandInformer_->setStoreShown(shown);
    // The visible columns do not follow the flag by themselves, so they are set up anew. The marks
    // live on the entries and are not touched here.
    IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(new UColumnList());
    commandInformer_->setupColumns(*columns);
    commandTree_->setColumns(columns);
    commandTree_->invalidate();
}

void GCommandEditController::toggleMacros()
{
    if (!macroPanel_)
        return;
    // Goes by where the panel is and not by the switch's value, so the two cannot drift apart. The
    // flag changes only after addView or removeView succeeded, because the destructor decides by
    // it whether to release the panel.
    if (macroPanelOut_) {
        if (macroPanelParent_ && macroPanelParent_->addView(macroPanel_)) {
            macroPanelOut_ = false;
            if (macroSwitch_)
                macroSwitch_->setName(ConstString(u"Hide Macros"));
        }
        return;
    }
    macroPanelParent_ = macroPanel_->getParent();
    if (macroPanelParent_ && macroPanelParent_->removeView(macroPanel_)) {
        macroPanelOut_ = true;
        if (macroSwitch_)
            macroSwitch_->setName(ConstString(u"Show Macros"));
    }
}

void GCommandEditController::newMacro()
{
    if (!manager_)
        return;
    GCommandCategory* macros = manager_->findCategory("Macro");
    String name(u"New Command");
    // Tries "New Command", then "New Command 01", "New Command 02" and so on until one is free. If
    // the first two exist, number 1 gives a taken name and number 2 the free one. The buffer
    // suffices: a blank, at most ten digits and the closing zero make 12 of its 16 characters.
    for (int32_t number = 1; macros && macros->findCommand(name.text8()); ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %02d", number);
        name = String(u"New Command");
        name.append8(suffix);
    }
    GMacroCommand* macro = manager_->createMacro(name.text8(), name);
    if (!macro)
        return;
    // The new macro has no entry until the trees are rebuilt, so the lookup below has to follow.
    rebuildTrees();
    if (GTreeViewer* viewer = macroViewer())
        if (GTreeEntry* entry = macroInformer_->getTree()->findEntryOf(macro)) {
            // The entry is scrolled into view before its name is opened for editing in place.
            viewer->showEntry(entry, false, true, true);
            viewer->renameEntry(entry);
        }
}

void GCommandEditController::deleteFromMacroTree()
{
    GTreeViewer* viewer = macroViewer();
    GTreeEntry* entry = viewer ? viewer->getFocus() : nullptr;
    // The root has no parent and cannot be deleted.
    if (!entry || !manager_ || !entry->getParentEntry())
        return;
    IPtr<GTreeEntry> keepEntry(entry);
    GTreeEntry* parent = entry->getParentEntry();
    CmObject* object = entry->getObject();
    // Decides between two meanings of Delete: below a macro the entry is a step and leaves just
    // that macro, otherwise it is a macro to be deleted as a whole. A macro used as a step in
    // another one counts as a step here.
    const bool inMacro = parent->getObject() && parent->getObject()->isTypeOf("GMacroCommand", true);
    // The selection moves to a neighbour first.
    GTreeEntry* next = nullptr;
    // Prefers the following entry, then the one before, then the parent. Of three entries,
    // deleting the first selects the second, deleting the third selects the second, and deleting a
    // sole entry selects its parent.
    for (int32_t i = 0; i < parent->countSubEntries(); ++i)
        if (parent->getSubEntry(i) == entry)
            next = i + 1 < parent->countSubEntries() ? parent->getSubEntry(i + 1) : (i > 0 ? parent->getSubEntry(i - 1) : parent);
    viewer->showEntry(next ? next : parent, false, true, true);
    if (inMacro && isCommandObject(object)) {
        auto* macro = static_cast<GMacroCommand*>(parent->getObject());
        // The step is addressed by position, because the same command may occur several times in a
        // macro. The position has to be counted before the entry is removed from the tree.
        int32_t index = 0;
        for (int32_t i = 0; i < parent->countSubEntries() && parent->getSubEntry(i) != entry; ++i)
            ++index;
        macroInformer_->getTree()->removeEntry(entry);
        macro->removeCommandAt(index);
        modified_ = true;
        return;
    }
    if (!object || !object->isTypeOf("GMacroCommand", true))
        return;
    auto* macro = static_cast<GMacroCommand*>(object);
    IPtr<GMacroCommand> keep(macro);
    // Looks for another macro that contains this one and asks before deleting. The loop stops
    // after the first such macro, so one confirmation covers the others, whose titles are not
    // shown. Cancelling leaves the commands unchanged, though the selection has already moved.
    if (GCommandCategory* macros = manager_->findCategory("Macro"))
        for (int32_t i = 0; i < macros->countCommands(); ++i) {
            auto* other = static_cast<GMacroCommand*>(macros->getCommand(i));
            if (other == macro || !other->isTypeOf("GMacroCommand", true) || !other->containsCommand(macro))
                continue;
            String question(u"This macro is used in another macro ('");
            question.append(other->getTitle());
            question.append8("'). Deleting it will remove it from that macro as well.");
            if (showAlert(question.text16(), u"Delete", u"Cancel") != 1)
                return;
            break;
        }
    manager_->removeCommand("Macro", macro->getName().text8());
    rebuildTrees();
}

void GCommandEditController::addToMacro()
{
    GTreeViewer* viewer = macroViewer();
    GTreeEntry* target = viewer ? viewer->getFocus() : nullptr;
    if (!target || !manager_)
        return;
    CmObject* targetObject = target->getObject();
    GTreeEntry* targetParent = target->getParentEntry();
    GMacroCommand* macro = nullptr;
    // Stays -1 while a macro itself is the target, which later means appending.
    int32_t insertAt = -1;
    // The parent must be the manager, because a macro can also be a step of another macro. Such a
    // step falls into the second branch, and the command goes into the macro around it.
    if (targetObject && targetObject->isTypeOf("GMacroCommand", true) && targetParent &&
        targetParent->getObject() == manager_) {
        macro = static_cast<GMacroCommand*>(targetObject);
    } else if (targetParent && targetParent->getObject() && targetParent->getObject()->isTypeOf("GMacroCommand", true)) {
        macro = static_cast<GMacroCommand*>(targetParent->getObject());
        for (int32_t i = 0; i < targetParent->countSubEntries(); ++i)
            if (targetParent->getSubEntry(i) == target)
                insertAt = i + 1;
    }
    GCommand* command = getSelectedCommand();
    // A macro is not added to itself, as running it would then never end. With the root focused no
    // macro was found, and nothing happens either.
    if (!macro || !command || command == macro)
        return;
    if (!canUseInMacro(command->getCategory().text8(), command->getName().text8())) {
        showAlert(u"This command is not allowed to be used in a macro!", kAlertWarning);
        return;
    }
    modified_ = true;
    if (insertAt < 0)
        macro->appendCommand(command);
    else
        macro->insertCommand(insertAt, command);
    GTree* tree = macroInformer_->getTree();
    // The refresh replaces the macro's sub-entries, so a focused step's entry must not be used
    // after it. The macro's own entry is kept instead: the target when appending, its parent when
    // inserting.
    GTreeEntry* macroEntry = insertAt < 0 ? target : targetParent;
    tree->refreshEntry(macroEntry);
    tree->setOpen(macroEntry, true);
    viewer->updateContentSize(true, true);
    viewer->invalidate();
    // Focuses the step just inserted, so that a series of additions lands in the order it was
    // made. When appending, the focus stays on the macro and the next command goes to its end
    // again.
    if (insertAt >= 0 && insertAt < macroEntry->countSubEntries())
        viewer->showEntry(macroEntry->getSubEntry(insertAt), false, true, true);
}

void GCommandEditController::macroChanged(GCommand* macro)
{
    // Called by the macro tree after a rename, so that the command tree shows the new title too.
    if (commandTree_ && macro)
        commandInformer_->updateEntry(macro, true, false);
}

void GCommandEditController::fillAlternateSetList()
{
    if (!keySetList_)
        return;
    keySetList_->removeAllRows();
    // The row order is that of collectAlternateSets. Deleting and loading collect the sets again
    // and index them by row, so the list must be refilled after each change to the folder.
    for (const IPtr<FPath>& set : GCommandManager::collectAlternateSets())
        keySetList_->addRowString(GCommandManager::getAlternateSetName(set).text16());
}

bool GCommandEditController::storeAlternateSet(const ConstString& name)
{
    // The name becomes a file of the key-set folder: no empty name, none that leaves it.
    const String typed(name);
    // "live/mix" is refused for its separator, and "." and ".." because they name folders. The
    // result is false without an alert, and nothing is written.
    if (typed.isEmpty() || typed.findNextChar16(0, u'/') >= 0 || typed.findNextChar16(0, u'\\') >= 0 ||
        typed.compare(ConstString("..")) == 0 || typed.compare(ConstString(".")) == 0)
        return false;
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    // With the "Store" column shown but no command marked no file is made, so a set of that name
    // written earlier is kept.
    if (!storeSelection(*attributes))
        return false;
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> folder =
        IPtr<FNPath>::adopt(new FNPath(ConstString(kAlternateFolder), kUserSettingsFolder, kFolder, nullptr, false));
    String fileName(kAlternateFolder);
    fileName.append8("/");
    fileName.append(typed);
    // A set that could not be written is told: the list would show an older set of the name as
    // if it held the keys now.
    if ((!files.exists(folder) && !files.createFolder(folder)) ||
        !FAttributes::saveToXmlFile(fileName, "KeyCommands", *attributes, false)) {
        alertFileFailure(ConstString(UTranslator::translateText(u"The key commands could not be saved.")), 0);
        return false;
    }
    fillAlternateSetList();
    return true;
}

void GCommandEditController::deleteAlternateSet()
{
    if (!keySetList_)
        return;
    const int32_t row = keySetList_->getSelection();
    std::vector<IPtr<FPath>> sets = GCommandManager::collectAlternateSets();
    // Covers both no selection, which is a negative row, and a folder that has fewer sets than the
    // list shows.
    if (row < 0 || row >= int32_t(sets.size()))
        return;
    if (showAlert(u"Do you want to remove this key command set?", u"Remove", u"Cancel") != 1)
        return;
    FNFileSystem::instance().deleteFile(sets[size_t(row)]);
    fillAlternateSetList();
}

void GCommandEditController::loadAlternateSet()
{
    if (!keySetList_ || !manager_)
        return;
    const int32_t row = keySetList_->getSelection();
    std::vector<IPtr<FPath>> sets = GCommandManager::collectAlternateSets();
    if (row < 0 || row >= int32_t(sets.size()))
        return;
    // A set that could not be loaded leaves the dialog as it is, without a refresh. A loaded one
    // may change macros too, hence the full rebuild below.
    if (!manager_->loadKeySet(sets[size_t(row)]))
        return;
    modified_ = true;
    refreshAll(true);
}

// Used by presets and by alternative key sets alike. False means that nothing was put into the
// attributes, and both callers then give up.
bool GCommandEditController::storeSelection(FAttributes& attributes)
{
    if (!manager_)
        return false;
    // Marks count only while their column is visible. With it hidden the manager stores
    // everything, so marks left from before do not cut a set short unnoticed.
    if (!commandTree_ || !commandInformer_->isStoreShown()) {
        manager_->store(attributes);
        return true;
    }
    FAttributes* category = nullptr;
    std::vector<GCommand*> macros;
    bool found = false;
    for (GTreeEntry* entry : allEntries(commandInformer_->getTree())) {
        // A category's own mark is ignored. It has an effect because a click on it also marks the
        // commands below.
        if (!entry->hasFlag(GTreeEntry::kMarked) || !isCommandObject(entry->getObject()))
            continue;
        auto* command = static_cast<GCommand*>(entry->getObject());
        String categoryName;
        if (category)
            category->getString(ConstString("Name"), categoryName);
        // One category set is open at a time, which works because allEntries lists a category's
        // commands in one run. With Open and Save marked in File and Undo in Edit, File receives
        // two commands and is added when Undo comes up; Edit is then begun.
        if (!category || !sameText(categoryName, command->getCategory())) {
            if (category)
                attributes.addSubAttributes(ConstString("Categories"), category);
            category = new FAttributes();
            category->setString(ConstString("Name"), command->getCategory(), true);
        }
        auto* commandSet = new FAttributes();
        commandSet->setString(ConstString("Name"), command->getName(), true);
        command->storeKeys(*manager_, *commandSet);
        category->addSubAttributes(ConstString("Commands"), commandSet);
        // Macros are stored twice over: their keys here with their category, and the macros
        // themselves through storeMacros after the loop.
        if (command->isTypeOf("GMacroCommand", true))
            macros.push_back(command);
        found = true;
    }
    if (!found)
        return false;
    // The loop adds a category when the next one begins, so the last is still open here. The check
    // before this line guarantees that there is one.
    attributes.addSubAttributes(ConstString("Categories"), category);
    manager_->storeMacros(attributes, macros);
    return true;
}

} // namespace vorn
