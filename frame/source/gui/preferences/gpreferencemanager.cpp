// The preferences tree.
#include "gui/preferences/gpreferencemanager.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/menus/gaction.h"
#include "gui/controls/upopupwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "storage/fdefaultpool.h"

#include <new>
#include <string>

namespace vorn {

namespace {

GPreferenceManager* gGlobal = nullptr;
GPreferenceManager::EditorOpener gOpener = nullptr;

FUnknown* createManager() { return static_cast<CmObject*>(new (std::nothrow) GPreferenceManager); }

const bool gDefaultsCallbacksAdded = (FDefaultPool::addAfterLoadCallback(&GPreferenceManager::loadAll),
                                      FDefaultPool::addBeforeSaveCallback(&GPreferenceManager::storeAll), true);

void visit(const GPreferenceManager::Entry& entry, const std::function<void(const GPreferenceManager::Entry&)>& function)
{
    for (const std::unique_ptr<GPreferenceManager::Entry>& child : entry.children) {
        function(*child);
        visit(*child, function);
    }
}

// A title's English key, or the title itself when the translator knows none.
void appendKey(String& out, const FString& title)
{
    const char16_t* key = UTranslator::instance().findKey(title.text16());
    if (key)
        out.append16(key);
    else
        out.append(title);
}

GPreferenceValue* asValuePreference(GPreference* preference)
{
    return preference && preference->isTypeOf("GPreferenceValue") ? static_cast<GPreferenceValue*>(preference)
                                                                    : nullptr;
}

constexpr int32_t kNoticeDuration = 2200;

// The translated notice with the title put in place of its "%s"; the title is never read as a
// format.
void showNotice(const char16_t* key, const ConstString& title)
{
    String text(UTranslator::translateText(key));
    text.replaceText16(u"%s", String(title).text16(), false);
    UPopupWindow::showMessage(text.text16(), kNoticeDuration);
}

} // namespace

MetaClass GPreferenceManager::metaClass("GPreferenceManager", &createManager, nullptr, &CmObject::metaClass);

const FString& GPreferenceManager::Entry::displayTitle() const
{
    return title.isEmpty() && preference ? preference->getTitle() : title;
}

GPreferenceManager::GPreferenceManager() : tree_(std::make_shared<Entry>())
{
    tree_->title.assign8("Preferences");
    if (!gGlobal)
        gGlobal = this;
}

GPreferenceManager::GPreferenceManager(const GPreferenceManager& other)
    : CmObject(), tree_(other.tree_), presetsEnabled_(other.presetsEnabled_),
      storeMarkedOnly_(other.storeMarkedOnly_), commandsEnabled_(other.commandsEnabled_)
{
}

GPreferenceManager::~GPreferenceManager()
{
    setCommandsEnabled(false);
    if (gGlobal == this)
        gGlobal = nullptr;
}

void GPreferenceManager::setCommandsEnabled(bool enabled)
{
    if (enabled == commandsEnabled_)
        return;
    commandsEnabled_ = enabled;
    GCommandManager* commands = GCommandManager::instance();
    if (!commands)
        return;
    if (enabled)
        commands->addCommandHandler(this);
    else
        commands->removeCommandHandler(this);
}

void GPreferenceManager::forEachPreference(const std::function<void(GPreference&)>& function) const
{
    visit(*tree_, [&function](const Entry& entry) {
        if (entry.preference)
            function(*entry.preference);
    });
}

void GPreferenceManager::loadAll()
{
    if (gGlobal)
        gGlobal->forEachPreference([](GPreference& preference) { preference.loadFromDefaults(); });
}

void GPreferenceManager::storeAll()
{
    if (gGlobal)
        gGlobal->forEachPreference([](GPreference& preference) { preference.storeToDefaults(); });
}

void GPreferenceManager::applyEdits()
{
    forEachPreference([](GPreference& preference) {
        if (preference.isEditing())
            preference.applyEdit();
    });
}

bool GPreferenceManager::collectObjects(const char16_t* const* path, std::vector<GPreference*>& out)
{
    if (Entry* entry = findFolder(path, false))
        for (const std::unique_ptr<Entry>& child : entry->children)
            if (child->preference)
                out.push_back(child->preference.get());
    return !out.empty();
}

int64_t GPreferenceManager::notify(FMessage* message)
{
    if (!message)
        return 0;
    const bool interpret = message->isId("Interpret");
    if (!interpret && !message->isId("CanInterpret"))
        return 0;
    CmObject* object = message->getObject("Action");
    if (!object || !object->isTypeOf("GAction"))
        return 0;
    auto* action = static_cast<GAction*>(object);
    if (action->getCategory().compare(ConstString("Preferences")) != 0)
        return 0;
    if (!interpret)
        return 1;
    GPreferenceValue* found = nullptr;
    visit(*tree_, [&](const Entry& entry) {
        GPreferenceValue* value = asValuePreference(entry.preference.get());
        if (!found && value && !value->getCommandName().isEmpty() &&
            value->getCommandName().compare(action->getName()) == 0)
            found = value;
    });
    if (!found) {
        showNotice(u"Changed: %s", action->getTitle());
        return 0;
    }
    const int32_t stepped = found->stepForCommand();
    if (stepped < 0)
        return 1;
    if (found->getKind() == GPreferenceValue::kCheckBox) {
        showNotice(stepped ? u"Activated: %s" : u"Deactivated: %s", action->getTitle());
    } else {
        String text(action->getTitle());
        text.append8(": ");
        String valueText;
        found->getValue()->toString(valueText);
        text.append(valueText);
        UPopupWindow::showMessage(text.text16(), kNoticeDuration);
    }
    return 1;
}

bool GPreferenceManager::store(FAttributes& attributes) const
{
    std::vector<GPreference*> taken;
    if (storeMarkedOnly_) {
        visit(*tree_, [&taken](const Entry& entry) {
            if (!entry.container || !entry.marked)
                return;
            if (entry.preference)
                taken.push_back(entry.preference.get());
            else
                for (const std::unique_ptr<Entry>& child : entry.children)
                    if (child->preference)
                        taken.push_back(child->preference.get());
        });
    } else {
        forEachPreference([&taken](GPreference& preference) { taken.push_back(&preference); });
    }
    for (GPreference* preference : taken) {
        String key;
        if (preference->getConfigurationKey(key))
            attributes.storeObject(key, *preference);
    }
    return true;
}

bool GPreferenceManager::restore(const FAttributes& attributes)
{
    forEachPreference([&attributes](GPreference& preference) {
        String key;
        if (preference.getConfigurationKey(key) && attributes.restoreObject(key, preference))
            preference.setEditing(true);
    });
    return true;
}

GPreferenceManager* GPreferenceManager::global() { return gGlobal; }

void GPreferenceManager::setEditorOpener(EditorOpener opener) { gOpener = opener; }

void GPreferenceManager::openEditor(const char16_t* pageTitle)
{
    if (!gOpener)
        return;
    int32_t focus = -1;
    if (pageTitle && *pageTitle) {
        const ConstString wanted(pageTitle);
        int32_t position = 0;
        visit(*tree_, [&](const Entry& entry) {
            if (!entry.container || focus >= 0)
                return;
            if (entry.displayTitle().compare(wanted) == 0)
                focus = position;
            ++position;
        });
    }
    IPtr<GPreferenceManager> self(this);
    gOpener(*this, focus);
}

GPreferenceManager::Entry* GPreferenceManager::findFolder(const char16_t* const* path, bool create)
{
    Entry* entry = tree_.get();
    for (; path && *path; ++path) {
        const ConstString title(*path);
        Entry* next = nullptr;
        for (const std::unique_ptr<Entry>& child : entry->children)
            if (child->displayTitle().compare(title) == 0) {
                next = child.get();
                break;
            }
        if (!next) {
            if (!create)
                return nullptr;
            auto folder = std::make_unique<Entry>();
            folder->title.assign16(*path);
            next = folder.get();
            entry->children.push_back(std::move(folder));
        }
        entry = next;
    }
    return entry;
}

GPreference* GPreferenceManager::findObject(const char16_t* const* path)
{
    Entry* entry = findFolder(path, false);
    return entry ? entry->preference.get() : nullptr;
}

UView* GPreferenceManager::createPage(const char16_t* const* path, const URect& rect)
{
    GPreference* preference = findObject(path);
    if (!preference || preference->isPageItem())
        return nullptr;
    UView* page = preference->createEditor(rect);
    if (page)
        preference->setEditing(true);
    return page;
}

bool GPreferenceManager::addPreference(GPreference* preference, const char16_t* const* folderPath, const char* name, bool noCommand)
{
    IPtr<GPreference> owned = IPtr<GPreference>::adopt(preference);
    Entry* folder = owned ? findFolder(folderPath, true) : nullptr;
    if (!folder)
        return false;
    auto entry = std::make_unique<Entry>();
    entry->title.assign(owned->getTitle());
    entry->container = !owned->isPageItem();
    if (name)
        owned->setName(name);
    if (!noCommand && commandsEnabled_)
        if (GPreferenceValue* value = asValuePreference(owned.get());
            value && (value->getKind() == GPreferenceValue::kCheckBox ||
                      value->getKind() == GPreferenceValue::kOptionMenu)) {
            String commandName;
            appendKey(commandName, folder->displayTitle());
            commandName.append8(" - ");
            appendKey(commandName, value->getTitle());
            String commandTitle(folder->displayTitle());
            commandTitle.append8(" - ");
            commandTitle.append(value->getTitle());
            value->setCommandName(commandName.text8());
            if (GCommandManager* commands = GCommandManager::instance())
                commands->addCommand("Preferences", commandName.text8(), commandTitle, UKeyCode());
        }
    entry->preference = std::move(owned);
    folder->children.push_back(std::move(entry));
    return true;
}

UValue* GPreferenceValueAccessor::getValue(const char* reference)
{
    GPreferenceManager* manager = GPreferenceManager::global();
    if (!manager || !reference || std::string(reference).compare(0, 5, "pref:") != 0)
        return nullptr;
    std::vector<String> pieces;
    const std::string text(reference + 5);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        const size_t first = piece.find_first_not_of(" \t");
        if (first != std::string::npos) {
            piece = piece.substr(first, piece.find_last_not_of(" \t") - first + 1);
            String key;
            key.assign8(piece.c_str());
            String translated;
            translated.assign16(UTranslator::translateText(key.text16()));
            pieces.push_back(translated);
        }
        start = end + 1;
    }
    std::vector<const char16_t*> path;
    for (const String& piece : pieces)
        path.push_back(piece.text16());
    path.push_back(nullptr);
    GPreferenceValue* value = asValuePreference(manager->findObject(path.data()));
    return value ? value->getValue() : nullptr;
}

} // namespace vorn
