// GCommandInformer and GMacroCommandInformer.
#include "graphed/gcommandinformers.h"

#include "graphed/gtree.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/gkeycommand.h"
#include "gui/menus/gmacrocommand.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ualertbox.h"

namespace vorn {

namespace {

// Null answers false, so callers can pass an entry's object unchecked. A true result is what makes
// the static_cast to GCommand valid in the methods below.
bool isCommand(const CmObject* object)
{
    return object && object->isTypeOf("GCommand", true);
}

bool isMacro(const CmObject* object)
{
    return object && object->isTypeOf("GMacroCommand", true);
}

} // namespace

GCommandInformer::GCommandInformer(GTree* tree, GCommandManager* manager) : GTreeInformer(tree, 5), manager_(manager)
{
}

// The copy works on the same tree and manager and takes over the current informer flags, so a
// store column hidden through setStoreShown stays hidden in it.
GCommandInformer::GCommandInformer(const GCommandInformer& other)
    : GTreeInformer(other.getTree(), other.getInformerFlags()), manager_(other.manager_)
{
}

FString GCommandInformer::getTitle(CmObject* object)
{
    if (!object)
        return FString();
    if (object->isTypeOf("GCommandCategory", true))
        return static_cast<GCommandCategory*>(object)->getTitle();
    if (isCommand(object))
        return static_cast<GCommand*>(object)->getTitle();
    return FString();
}

// Looks the keys up by the command's category and name and joins them with "; ", so keys A and B
// read "A; B". The text is empty without a manager or when the lookup answers false.
FString GCommandInformer::getKeysText(const GCommand& command) const
{
    FString text;
    std::vector<GKeyCommand*> keys;
    if (!manager_ || !manager_->collectKeyCommands(command.getCategory().text8(), command.getName().text8(), keys))
        return text;
    for (GKeyCommand* keyCommand : keys) {
        String one;
        keyCommand->getKey().toString(one, true, false);
        if (!text.isEmpty())
            text.append8("; ");
        text.append(one);
    }
    return text;
}

// Draws the keys and store columns itself. The keys column answers true even when nothing is
// drawn, as for a category row or a command without keys; false is left for a null entry and the
// remaining columns.
bool GCommandInformer::drawCell(UDrawPort& port, const URect& cell, GTreeEntry* entry, int32_t column)
{
    if (!entry)
        return false;
    if (column == kKeysColumn) {
        if (!isCommand(entry->getObject()))
            return true;
        FString text = getKeysText(*static_cast<GCommand*>(entry->getObject()));
        if (text.isEmpty())
            return true;
        UFont font(getFont());
        font.setColor(getColor(kTextColor));
        port.setFont(font);
        port.drawString(text.text16(), URect(cell.left + 3, cell.top, cell.right, cell.bottom), UDrawDevice::kAlignLeft,
                        0);
        return true;
    }
    if (column == kStoreColumn) {
        drawMarkCell(port, cell, entry);
        return true;
    }
    return false;
}

// The order of the calls fixes the column positions that drawCell and cellClicked rely on. The
// store column comes last, so leaving it out does not shift the other two.
bool GCommandInformer::setupColumns(UColumnList& columns)
{
    columns.addColumn(150, ConstString(u"Commands"), 50);
    columns.addColumn(120, ConstString(u"Keys"), 50);
    if (isStoreShown())
        columns.addColumn(-1, ConstString(u"Store"), 20);
    return true;
}

// The flag has the inverse sense: it is set to hide the column and cleared to show it, with the
// other flags kept. Only setupColumns reads it here, so columns already added are not changed by
// this call.
void GCommandInformer::setStoreShown(bool shown)
{
    setInformerFlags(shown ? (getInformerFlags() & ~kStoreHidden) : (getInformerFlags() | kStoreHidden));
}

bool GCommandInformer::cellClicked(GTreeEntry* entry, int32_t column, CmObject* viewer)
{
    if (column != kStoreColumn || !entry || !getTree())
        return false;
    toggleMarks(entry, viewer);
    return true;
}

// A category answers true without its commands being counted, so an empty one does too.
bool GCommandInformer::hasChildren(CmObject* object, GTreeEntry* parent)
{
    return object && (object == manager_ || object->isTypeOf("GCommandCategory", true));
}

bool GCommandInformer::getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options)
{
    // Set before the object is examined, so the option is on even when the answer is false.
    options |= kKeepOrder;
    // The null test comes first because a null object would equal a null manager, which the loop
    // would then dereference.
    if (object && object == manager_) {
        for (int32_t i = 0; i < manager_->countCategories(); ++i)
            children.push_back(manager_->getCategory(i));
        return true;
    }
    if (object && object->isTypeOf("GCommandCategory", true)) {
        auto* category = static_cast<GCommandCategory*>(object);
        for (int32_t i = 0; i < category->countCommands(); ++i)
            children.push_back(category->getCommand(i));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

GMacroCommandInformer::GMacroCommandInformer(GTree* tree, GCommandManager* manager, IMacroRenameListener* listener)
    : GTreeInformer(tree, 4), manager_(manager), listener_(listener)
{
}

GMacroCommandInformer::GMacroCommandInformer(const GMacroCommandInformer& other)
    : GTreeInformer(other.getTree(), other.getInformerFlags()), manager_(other.manager_), listener_(other.listener_)
{
}

// A macro shows its title alone, while a step also names its category: "Undo" from a category
// titled "Edit" reads "Edit - Undo". The macro test has to precede the command test, or macros
// would get the prefix as well.
FString GMacroCommandInformer::getTitle(CmObject* object)
{
    if (!object)
        return FString();
    if (object == manager_)
        return FString(ConstString(u"Macros"));
    if (isMacro(object))
        return static_cast<GCommand*>(object)->getTitle();
    if (!isCommand(object))
        return FString();
    auto* step = static_cast<GCommand*>(object);
    // The step gives only its category's name; the displayed title comes from the manager's
    // category. Without a manager or a match, the step's own title is used.
    GCommandCategory* category = manager_ ? manager_->findCategory(step->getCategory().text8()) : nullptr;
    if (!category)
        return step->getTitle();
    FString title(category->getTitle());
    title.append8(" - ");
    title.append(step->getTitle());
    return title;
}

// The text becomes both title and name, and uniqueness is checked on the name within the "Macro"
// category. A refused name leaves the macro unchanged.
bool GMacroCommandInformer::renameEntry(GTreeEntry* entry, const ConstString& text)
{
    if (!entry || !isMacro(entry->getObject()) || !manager_)
        return false;
    auto* macro = static_cast<GMacroCommand*>(entry->getObject());
    const String name(String(text).text8());
    if (GCommandCategory* macros = manager_->findCategory("Macro")) {
        GCommand* other = macros->findCommand(name.text8());
        // Finding the macro itself is no conflict, so confirming an unchanged name succeeds.
        if (other && other != macro) {
            showAlert(u"This name is already used by another macro. Macro names must be unique. Please type in a new "
                      u"name.",
                      kAlertWarning);
            return false;
        }
    }
    // Both are set before the listener is called, so it sees the macro under its new name; the
    // manager's change message is deferred until after that.
    macro->setTitle(text);
    macro->setName(name);
    if (listener_)
        listener_->macroChanged(macro);
    manager_->deferUpdate(kMsgChanged);
    return true;
}

int32_t GMacroCommandInformer::getObjectIcon(CmObject* object, bool open, UBitmap*& icon)
{
    icon = nullptr;
    return -1;
}

bool GMacroCommandInformer::setupColumns(UColumnList& columns)
{
    columns.addColumn(150, ConstString(u"Macros"), 0);
    return true;
}

// A macro expands only directly below the manager. One used as a step inside another macro stays a
// leaf, so macros that contain each other cannot unfold without end.
bool GMacroCommandInformer::hasChildren(CmObject* object, GTreeEntry* parent)
{
    if (!object)
        return false;
    if (object == manager_)
        return true;
    return isMacro(object) && parent && parent->getObject() == manager_;
}

// The manager answers true even without a "Macro" category, giving an empty list. The parent is
// unknown here, so the limit on nested macros rests on hasChildren alone.
bool GMacroCommandInformer::getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options)
{
    options |= kKeepOrder;
    if (object && object == manager_) {
        if (GCommandCategory* macros = manager_->findCategory("Macro"))
            for (int32_t i = 0; i < macros->countCommands(); ++i)
                children.push_back(macros->getCommand(i));
        return true;
    }
    if (isMacro(object)) {
        auto* macro = static_cast<GMacroCommand*>(object);
        for (int32_t i = 0; i < macro->countCommands(); ++i)
            children.push_back(macro->getCommandAt(i));
        return true;
    }
    return false;
}

// The manager's row and plain command steps keep their titles; renameEntry repeats this test on
// the entry it is given.
bool GMacroCommandInformer::canRename(CmObject* object)
{
    return isMacro(object);
}

} // namespace vorn
