// GCommandManager's stored forms: the key and macro trees, the settings file "Key Commands",
// the legacy binary form, the menu shortcuts and the macros with their menus.
#include "gui/menus/gcommand.h"

#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "collect/fstream.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gkeycommand.h"
#include "gui/menus/gmacrocommand.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/shell/ualertbox.h"
#include "storage/cmobjectarchive.h"
#include "storage/fattributedocument.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace vorn {

namespace {

constexpr const char* kSettingsFile = "Key Commands";
constexpr const char* kLegacyFile = "Key Commands.bin";
constexpr const char* kRootName = "KeyCommands";
// The menu flags of a macro menu.
constexpr uint32_t kMacroMenuFlags = 0x404;

bool sameText(const ConstString& a, const ConstString& b) { return a.length() == b.length() && a.compare(b) == 0; }

// The entry of that name in the list (a type with a member "name"), added at the end when there
// is none yet.
template <class Entry>
Entry& entryNamed(std::vector<Entry>& entries, const FString& name)
{
    for (Entry& entry : entries)
        if (sameText(entry.name, name))
            return entry;
    // The returned reference points into the vector, so it holds only until the next entry is
    // added to the same list.
    entries.emplace_back();
    entries.back().name = name;
    return entries.back();
}

// Works on a copy, so only the shortcut shown in a menu gets the capital and the assigned key
// keeps its character. For 's' the offset from 'a' is 18, which added to 'A' gives 'S'. Characters
// outside a to z pass unchanged.
UKeyCode shownKey(UKeyCode key)
{
    if (key.character >= u'a' && key.character <= u'z')
        key.character = char16_t(key.character - u'a' + u'A');
    return key;
}

// Every menu reachable from the controller's bar and the bars of the open windows, breadth first.
std::vector<UMenu*> reachableMenus()
{
    std::vector<UMenuBar*> bars;
    if (UController* controller = UController::instance())
        if (UMenuBar* bar = controller->getMenuBar())
            bars.push_back(bar);
    // Windows may share a bar, with each other or with the controller, so each bar is taken once.
    if (UDesktop* desktop = UDesktop::peek())
        for (UWindow* window : desktop->getWindows())
            if (UMenuBar* bar = window->getWindowMenu(); bar && std::find(bars.begin(), bars.end(), bar) == bars.end())
                bars.push_back(bar);
    std::vector<UMenu*> menus;
    std::deque<UMenu*> queue;
    for (UMenuBar* bar : bars)
        for (int32_t i = 0; i < bar->countMenus(); ++i)
            if (UMenu* menu = bar->getMenu(i))
                queue.push_back(menu);
    while (!queue.empty()) {
        UMenu* menu = queue.front();
        queue.pop_front();
        // A menu can be queued several times when several items open it. Checking on removal lists
        // it once and also ends the walk when submenus form a loop.
        if (std::find(menus.begin(), menus.end(), menu) != menus.end())
            continue;
        menus.push_back(menu);
        for (int32_t i = 0; i < menu->countItems(); ++i)
            if (UMenuItem* item = menu->getItem(i); item && item->getSubmenu() && item->getSubmenu() != menu)
                queue.push_back(item->getSubmenu());
    }
    return menus;
}

// The key texts of an entry: one text, or the texts of a list.
std::vector<String> keyTexts(FAttributes& entry)
{
    std::vector<String> texts;
    String one;
    // The single text is tried first, as storeKeyTexts writes one key that way. Only when that
    // fails are the list's texts read one after another; an entry without "Key" gives an empty
    // result.
    if (entry.getString(ConstString("Key"), one)) {
        texts.push_back(one);
        return texts;
    }
    String next;
    while (entry.getNextString(ConstString("Key"), next))
        texts.push_back(next);
    return texts;
}

// "Key" of a command entry: absent without assignments, one text for one, a list for more.
void storeKeyTexts(FAttributes& attributes, const std::vector<GKeyCommand*>& keys)
{
    std::vector<String> texts;
    for (GKeyCommand* key : keys) {
        String text;
        // These texts are parsed again by fromString in restoreKeyCommands, so the flags differ
        // from those describeKeys uses for its text.
        key->getKey().toString(text, false, false);
        texts.push_back(text);
    }
    if (texts.size() == 1)
        attributes.setString(ConstString("Key"), texts.front(), true);
    else
        for (const String& text : texts)
            attributes.addString16(ConstString("Key"), String(text).text16(), true);
}

// Every step of the category's macros that runs the old command runs the new one instead.
void replaceMacroSteps(const GCommandCategory& macros, const GCommand* old, GCommand* replacement)
{
    for (int32_t i = 0; i < macros.countCommands(); ++i) {
        GCommand* command = macros.getCommand(i);
        // The category can hold commands of other types, and the cast below is valid only for a
        // GMacroCommand.
        if (!command->isTypeOf("GMacroCommand"))
            continue;
        auto* macro = static_cast<GMacroCommand*>(command);
        for (int32_t k = 0; k < macro->countCommands(); ++k)
            if (macro->getCommandAt(k) == old) {
                // Removing and inserting at the same index keeps the number and order of the
                // steps, so the loop can go on counting. Steps X, old, Y become X, replacement, Y,
                // and a step that occurs twice is replaced twice.
                macro->removeCommandAt(k);
                macro->insertCommand(k, replacement);
            }
    }
}

} // namespace

// ---- GCommand ----

bool GCommand::storeKeys(const GCommandManager& manager, FAttributes& attributes) const
{
    // A command without a name could not be found again on reading; the caller then releases the
    // unused entry.
    if (name_.isEmpty())
        return false;
    attributes.setString(ConstString("Name"), name_, true);
    std::vector<GKeyCommand*> keys;
    // An entry is written even when no keys are found. On restoring, a name without "Key" removes
    // the command's keys, so a key the user took away does not come back from the defaults.
    manager.collectKeyCommands(category_.text8(), name_.text8(), keys);
    storeKeyTexts(attributes, keys);
    return true;
}

// ---- shortcuts ----

void GCommandManager::updateCommandShortcut(GCommand* command, const UKeyCode& key)
{
    if (!command)
        return;
    // Several items in different menus may run the same command, so the search goes on after a
    // match.
    for (UMenu* menu : reachableMenus())
        for (int32_t i = 0; i < menu->countItems(); ++i)
            if (UMenuItem* item = menu->getItem(i); item && item->getTarget() == command)
                item->setShortcut(shownKey(key));
}

void GCommandManager::updateMenuShortcuts()
{
    for (UMenu* menu : reachableMenus())
        for (int32_t i = 0; i < menu->countItems(); ++i) {
            UMenuItem* item = menu->getItem(i);
            CmObject* target = item ? item->getTarget() : nullptr;
            // Items with another kind of target, or none, keep the shortcut they have.
            if (!target || !target->isTypeOf("GCommand"))
                continue;
            auto* command = static_cast<GCommand*>(target);
            std::vector<GKeyCommand*> keys;
            collectKeyCommands(command->getCategory().text8(), command->getName().text8(), keys);
            // The first key in list order is shown. Without keys an empty one is set, which
            // replaces the shortcut left from an earlier assignment.
            item->setShortcut(keys.empty() ? UKeyCode() : shownKey(keys.front()->getKey()));
        }
}

// ---- trees ----

bool GCommandManager::storeKeyCommands(FAttributes& attributes) const
{
    // The keys of a command not registered in this run, as they were read.
    struct PendingCommand
    {
        FString name;
        std::vector<GKeyCommand*> keys;
    };
    struct StorageCategory
    {
        FString name;
        std::vector<GCommand*> commands;
        std::vector<PendingCommand> pending;
    };
    // Entries are grouped first and written afterwards, because commands of different categories
    // can share one storage category and pending keys may belong to a category that is already
    // there. Each group then becomes a single "Categories" entry.
    std::vector<StorageCategory> storage;
    for (const auto& category : categories_)
        for (int32_t i = 0; i < category->countCommands(); ++i) {
            GCommand* command = category->getCommand(i);
            // Grouping goes by the storage category, which may differ from the category the
            // command is registered in. restoreKeyCommands finds the command again through
            // resolveCommand.
            entryNamed(storage, command->getStorageCategory()).commands.push_back(command);
        }
    // The keys waiting for a command that this run never registered (a plug-in whose module was
    // missing) are the user's all the same: a file written without them would lose them for good.
    for (const auto& key : pendingKeys_)
        entryNamed(entryNamed(storage, key->getCategory()).pending, key->getName()).keys.push_back(key.get());
    for (const StorageCategory& category : storage) {
        auto* set = new FAttributes();
        set->setString(ConstString("Name"), category.name, true);
        for (GCommand* command : category.commands) {
            auto* entry = new FAttributes();
            // addSubAttributes takes over the entry, so only one that is not added has to be
            // released here.
            if (command->storeKeys(*this, *entry))
                set->addSubAttributes(ConstString("Commands"), entry);
            else
                entry->release();
        }
        for (const PendingCommand& command : category.pending) {
            auto* entry = new FAttributes();
            entry->setString(ConstString("Name"), command.name, true);
            storeKeyTexts(*entry, command.keys);
            set->addSubAttributes(ConstString("Commands"), entry);
        }
        attributes.addSubAttributes(ConstString("Categories"), set);
    }
    return true;
}

// Merges the source into the current assignments: a command listed in it has its keys replaced,
// while one not listed loses only those keys that the source gives to others.
bool GCommandManager::restoreKeyCommands(const FAttributes& source)
{
    // Reading the entries moves the read positions inside the attributes, which a const object
    // does not allow. They are reset first so that the reading starts at the first category.
    auto& attributes = const_cast<FAttributes&>(source);
    // Taken before the loop, since the loop adds pending keys itself. Tested inside, the first key
    // added would shut out the rest.
    const bool pendingWasEmpty = pendingKeys_.empty();
    attributes.resetReadPositions();
    while (FAttributes* category = attributes.getNextSubAttributes(ConstString("Categories"))) {
        IPtr<FAttributes> heldCategory = IPtr<FAttributes>::adopt(category);
        String categoryName;
        if (!category->getString(ConstString("Name"), categoryName))
            continue;
        // With macros switched off their commands are not restored either, so their keys are
        // passed over and not kept as pending.
        if (!areMacrosEnabled() && sameText(categoryName, "Macro"))
            continue;
        while (FAttributes* entry = category->getNextSubAttributes(ConstString("Commands"))) {
            IPtr<FAttributes> heldEntry = IPtr<FAttributes>::adopt(entry);
            String name;
            if (!entry->getString(ConstString("Name"), name))
                continue;
            String categoryText(categoryName);
            GCommand* command = resolveCommand(categoryText.text8(), name.text8());
            // The keys are filed under the category the command is registered in, even when the
            // source names its storage category. Otherwise collectKeyCommands would not find them
            // for that command.
            String real(command ? String(command->getCategory()) : categoryText);
            // The entry holds the complete set of keys, so the old ones go first, even when it
            // lists none.
            if (command)
                unassignKeys(real.text8(), name.text8());
            for (const String& text : keyTexts(*entry)) {
                UKeyCode key;
                key.fromString(text, false);
                auto* keyCommand = new GKeyCommand(real.text8(), name.text8(), key);
                if (command) {
                    // Unlike assignKey, a key in the source is taken from whoever holds it. If two
                    // entries list the same key, the later one ends up with it. The list holds a
                    // code once, so the search stops at the first match.
                    for (size_t k = 0; k < keyCommands_.size(); ++k)
                        if (keyCommands_[k]->getCode() == keyCommand->getCode()) {
                            removeKeyCommandAt(int32_t(k));
                            break;
                        }
                    insertKeyCommand(keyCommand);
                } else if (pendingWasEmpty) {
                    // Only a list that was empty at the start is filled. Restoring again while
                    // keys are still waiting would add the same ones a second time.
                    addPendingKey(keyCommand);
                } else {
                    // Neither list took the new object over, so its reference is given back here.
                    keyCommand->release();
                }
            }
        }
    }
    return true;
}

bool GCommandManager::storeMacros(FAttributes& attributes) const
{
    std::vector<GCommand*> macros;
    if (GCommandCategory* category = findCategory("Macro"))
        for (int32_t i = 0; i < category->countCommands(); ++i)
            macros.push_back(category->getCommand(i));
    return storeMacros(attributes, macros);
}

bool GCommandManager::storeMacros(FAttributes& attributes, const std::vector<GCommand*>& macros) const
{
    // Having nothing to write is no failure: with macros off, or without a "Macro" category, the
    // attributes stay as they are and the result is true.
    if (!areMacrosEnabled() || !findCategory("Macro"))
        return true;
    for (GCommand* command : macros) {
        if (!command || command->getName().isEmpty() || !command->isTypeOf("GMacroCommand"))
            continue;
        auto* macro = static_cast<GMacroCommand*>(command);
        auto* entry = new FAttributes();
        entry->setString(ConstString("Name"), macro->getName(), true);
        for (int32_t i = 0; i < macro->countCommands(); ++i) {
            GCommand* step = macro->getCommandAt(i);
            auto* stepEntry = new FAttributes();
            // A step is stored by storage category and name, since the macro itself only has a
            // pointer to the command. restoreMacros looks the pair up again.
            stepEntry->setString(ConstString("Category"), step->getStorageCategory(), true);
            stepEntry->setString(ConstString("Name"), step->getName(), true);
            entry->addSubAttributes(ConstString("Commands"), stepEntry);
        }
        attributes.addSubAttributes(ConstString("Macros"), entry);
    }
    return true;
}

bool GCommandManager::restoreMacros(const FAttributes& source)
{
    if (!areMacrosEnabled())
        return true;
    auto& attributes = const_cast<FAttributes&>(source);
    attributes.resetReadPositions();
    // The new macros are gathered before the category is touched, so duplicates within the source
    // are settled first and the registered macros change only once the list has been read.
    std::vector<std::pair<IPtr<GMacroCommand>, IPtr<FAttributes>>> made;
    while (FAttributes* entry = attributes.getNextSubAttributes(ConstString("Macros"))) {
        IPtr<FAttributes> held = IPtr<FAttributes>::adopt(entry);
        String name;
        if (!entry->getString(ConstString("Name"), name))
            continue;
        // One name is one macro: a later entry of a name replaces the earlier, as a command
        // listed twice takes the keys of its later entry.
        const std::string text8 = name.text8();
        std::erase_if(made, [&text8](const auto& earlier) { return sameText(earlier.first->getName(), text8.c_str()); });
        // The entry is kept along with its macro because its steps are read only in the last loop,
        // after held has gone out of scope.
        made.emplace_back(IPtr<GMacroCommand>::adopt(new GMacroCommand(text8.c_str(), name)), held);
    }
    // A source without macros leaves the registered ones alone and does not create the category.
    if (made.empty())
        return true;
    GCommandCategory* category = findCategory("Macro");
    if (category) {
        for (auto& [macro, entry] : made)
            while (GCommand* old = category->findCommand(macro->getName().text8())) {
                // The macros' steps hold plain pointers: those that ran the old macro would run
                // a freed one.
                IPtr<GCommand> keep(old);
                // The old macro leaves the category before the next search, which is what ends the
                // loop. The reference in keep lets it outlive the removal until no step points to
                // it any more.
                category->removeCommand(old);
                replaceMacroSteps(*category, old, macro.get());
            }
    } else {
        // The category is made only when there is a macro to put into it.
        categories_.push_back(IPtr<GCommandCategory>::adopt(new GCommandCategory("Macro")));
        category = categories_.back().get();
    }
    for (auto& [macro, entry] : made) {
        // The category takes over one reference and the list made gives up its own at the end, so
        // a second one is needed.
        macro->addRef();
        category->appendCommand(macro);
        while (FAttributes* step = entry->getNextSubAttributes(ConstString("Commands"))) {
            IPtr<FAttributes> heldStep = IPtr<FAttributes>::adopt(step);
            String stepCategory;
            String stepName;
            if (!step->getString(ConstString("Category"), stepCategory) || !step->getString(ConstString("Name"), stepName))
                continue;
            // Steps are checked again on reading, because the source may name commands that macros
            // are not allowed to run.
            if (!canUseInMacro(stepCategory.text8(), stepName.text8()))
                continue;
            // A step whose command cannot be resolved is left out; the others keep their order.
            if (GCommand* command = resolveCommand(stepCategory.text8(), stepName.text8()))
                macro->appendCommand(command);
        }
    }
    return true;
}

// Both trees share one set of attributes, the keys under "Categories" and the macros under
// "Macros". The result is false when neither wrote anything.
bool GCommandManager::store(FAttributes& attributes) const
{
    storeKeyCommands(attributes);
    storeMacros(attributes);
    return attributes.countAttributes() > 0;
}

bool GCommandManager::restore(const FAttributes& attributes)
{
    // The order matters. Macros come first, so that key entries of the "Macro" category find their
    // commands and do not end up as pending keys. The macro menus are then refilled with new items
    // before the shortcuts of the reachable menus are set, and the change message goes out last.
    restoreMacros(attributes);
    restoreKeyCommands(attributes);
    updateMacroMenus();
    updateMenuShortcuts();
    deferUpdate(kMsgChanged);
    return true;
}

// ---- binary form ----

bool GCommandManager::writeBinary(CmStreamContext& archive) const
{
    // One record is written for each key of a registered command, and one with an empty key for
    // each command that has none. With three commands of which one has two keys, that makes 2 + 2
    // = 4 records. The empty ones tell readBinary to remove the command's keys.
    std::vector<IPtr<GKeyCommand>> records;
    for (const auto& keyCommand : keyCommands_)
        if (findCommand(keyCommand->getCategory().text8(), keyCommand->getName().text8()))
            records.push_back(keyCommand);
    for (const auto& category : categories_)
        for (int32_t i = 0; i < category->countCommands(); ++i) {
            GCommand* command = category->getCommand(i);
            if (!hasKeyCommand(category->getName().text8(), command->getName().text8()))
                records.push_back(IPtr<GKeyCommand>::adopt(
                    new GKeyCommand(category->getName().text8(), command->getName().text8(), UKeyCode())));
        }
    // The count comes first because readBinary uses it to know how many records follow, so the
    // list must be complete by now.
    if (!archive.getStreamer().writeInt32(int32_t(records.size())))
        return false;
    for (const auto& record : records)
        if (!record->writeBinary(archive))
            return false;
    return archive.getResult() == 0;
}

bool GCommandManager::readBinary(CmStreamContext& archive)
{
    int32_t count = 0;
    if (!archive.getStreamer().readInt32(count))
        return false;
    // A count of zero or less reads no records.
    for (int32_t i = 0; i < count; ++i) {
        IPtr<GKeyCommand> record = IPtr<GKeyCommand>::adopt(new GKeyCommand());
        // Records are applied as they are read, so those before the failing one stay in effect.
        if (!record->readBinary(archive)) {
            showAlert(u"Could not read keycommands", kAlertWarning);
            return false;
        }
        // Both texts are borrowed from the record. They are not used after detach, which hands the
        // record to a list.
        const char* category = record->getCategory().text8();
        const char* name = record->getName().text8();
        if (findCommand(category, name)) {
            if (record->getCode() != 0) {
                // The key is taken from its present holder, so that the code occurs only once in
                // the list.
                if (GKeyCommand* holder = findKeyCommand(record->getKey()))
                    keyCommands_.erase(std::find(keyCommands_.begin(), keyCommands_.end(), holder));
                insertKeyCommand(record.detach());
            } else {
                // An empty key stands for a command without keys. For a command that is not
                // registered such a record has no effect.
                unassignKeys(category, name);
            }
        } else if (record->getCode() != 0) {
            addPendingKey(record.detach());
        }
    }
    // Of entries that compare equal, which are neighbours in the sorted list, only the first sets
    // the shortcut. If entries 0 and 1 are equal and 2 differs, 0 and 2 are used. A later key
    // would otherwise overwrite the one updateMenuShortcuts shows.
    for (size_t i = 0; i < keyCommands_.size(); ++i)
        if (i == 0 || keyCommands_[i]->compare(keyCommands_[i - 1]) != 0)
            updateCommandShortcut(findCommand(keyCommands_[i]->getCategory().text8(), keyCommands_[i]->getName().text8()),
                                  keyCommands_[i]->getKey());
    return archive.getResult() == 0;
}

// ---- the settings file ----

void GCommandManager::setSavesKeyCommands(bool saves)
{
    flags_ = saves ? (flags_ | kSavesKeyCommands) : (flags_ & ~kSavesKeyCommands);
}

void GCommandManager::loadKeyCommands()
{
    if (!savesKeyCommands())
        return;
    // A file of the user's that cannot be read is kept aside, and the next one read: the next
    // save would write over the user's keys.
    if (loadSettingsDocument(ConstString(kSettingsFile),
                             [this] { return FAttributes::loadObjectFromXml(ConstString(kSettingsFile), kRootName, *this); }))
        return;
    // The binary file in the program folder is read only when the settings document gave no keys.
    IPtr<FNPath> legacy = IPtr<FNPath>::adopt(new FNPath(ConstString(kLegacyFile), kProgramFolder, kFile, nullptr, false));
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(legacy, kStreamRead, nullptr);
    if (!stream)
        return;
    bool read = false;
    {
        // The archive works on the stream, so the inner block ends its life before the stream is
        // closed.
        CmObjectArchive archive(*stream, false);
        read = readBinary(archive);
    }
    files.closeStream(stream);
    // A legacy file that was read in full stays where it is; one that failed is deleted, so that
    // later loads do not run into it again.
    if (!read)
        files.deleteFile(legacy);
}

void GCommandManager::saveKeyCommands()
{
    // The flag describes the latest call only, and with saving switched off it is cleared because
    // no write was attempted.
    keyCommandsSaveFailed_ = savesKeyCommands() && !writeKeyCommandsFile();
}

bool GCommandManager::writeKeyCommandsFile()
{
    return FAttributes::saveObjectAsXml(ConstString(kSettingsFile), kRootName, *this, false);
}

// ---- macros ----

GMacroCommand* GCommandManager::createMacro(const char* name, const ConstString& title)
{
    // A macro needs a name not yet used in the "Macro" category, since steps, keys and stored
    // entries all refer to it by that name.
    if (isRegistrationClosed() || !areMacrosEnabled() || !name || !*name || findCommand("Macro", name))
        return nullptr;
    auto* macro = static_cast<GMacroCommand*>(registerCommand(new GMacroCommand(name, title)));
    // The menus are refilled only if the registration succeeded, as otherwise the list of macros
    // is unchanged.
    if (macro)
        updateMacroMenus();
    return macro;
}

void GCommandManager::fillMacroMenu(UMenu* menu)
{
    if (!menu)
        return;
    // Emptied before the checks, so that a menu filled earlier shows nothing once macros are off
    // or the category is gone.
    menu->removeAll();
    GCommandCategory* category = areMacrosEnabled() ? findCategory("Macro") : nullptr;
    if (!category)
        return;
    for (int32_t i = 0; i < category->countCommands(); ++i) {
        GCommand* macro = category->getCommand(i);
        String title(macro->getTitle());
        UCommandMenuItem* item = menu->appendItem(title.text16(), -1, macro, nullptr, 0);
        std::vector<GKeyCommand*> keys;
        // collectKeyCommands returns true only if it found a key, so front is valid here. A macro
        // without one gets no shortcut.
        if (item && collectKeyCommands("Macro", macro->getName().text8(), keys))
            item->setShortcut(shownKey(keys.front()->getKey()));
    }
}

void GCommandManager::updateMacroMenus()
{
    if (!areMacrosEnabled())
        return;
    for (const IPtr<UMenu>& menu : macroMenus_)
        fillMacroMenu(menu.get());
}

UMenu* GCommandManager::createMacroMenu()
{
    if (!areMacrosEnabled())
        return nullptr;
    auto* menu = new UMenu(String(UTranslator::translateText(u"Macros")), kMacroMenuFlags);
    // This constructor adds a reference where adopt would take over the existing one. The manager
    // thus keeps its own for later refills, and the one from new goes to the caller.
    macroMenus_.push_back(IPtr<UMenu>(menu));
    fillMacroMenu(menu);
    return menu;
}

// Gives up the manager's reference, after which updateMacroMenus no longer refills the menu. The
// result is false for a menu that was not in the list.
bool GCommandManager::forgetMenu(UMenu* menu)
{
    return std::erase(macroMenus_, menu) > 0;
}

} // namespace vorn
