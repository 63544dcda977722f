// UCommandContainer: entering, finding and stepping the values behind commands.
#include "gui/view/ucommandcontainer.h"

#include "base/classfactory.h"
#include "gui/controls/ucontrol.h"
#include "gui/menus/gcommand.h"
#include "gui/values/uvalue.h"

#include <cstring>

namespace vorn {

namespace {

// Keeps a list of values, each under a category and name, and holds a reference to each. Values
// are entered with addCommand; lookups go through the list from the front, so the earliest of
// several equal entries wins. Executing a command steps its value as a user edit, unless a
// GCommand already stands behind it, and the tooltip text combines an entry with the key-command
// manager's description.
FUnknown* createCommandContainer() { return static_cast<CmObject*>(new UCommandContainer); }

bool sameText(const FString& text, const char* other)
{
    // The multibyte conversion works in place, so it is done on a copy. Null text on either side
    // compares as empty.
    String copy(text);
    copy.toMultiByte();
    const char* own = copy.text8() ? copy.text8() : "";
    return std::strcmp(own, other ? other : "") == 0;
}

} // namespace

MetaClass UCommandContainer::metaClass("UCommandContainer", createCommandContainer, nullptr, &CmObject::metaClass);

UCommandContainer::UCommandContainer(const UCommandContainer& other) : CmObject(other), ICommandContainer(), entries_(other.entries_)
{
    // The vector copy duplicates only the pointers; each copied entry needs a reference of its own
    // because the destructor releases one per entry.
    for (Entry& entry : entries_)
        entry.value->addRef();
}

UCommandContainer::~UCommandContainer()
{
    for (Entry& entry : entries_)
        entry.value->release();
}

UValue* UCommandContainer::addCommand(UValue* value, const char* category, const char* name, int32_t flags)
{
    if (!value)
        return nullptr;
    Entry entry{FString(ConstString(category ? category : "")), FString(ConstString(name ? name : "")), value, flags};
    CmObject* attached = value->getControllerObject();
    if (attached && attached->isTypeOf("GCommand", true)) {
        auto* command = static_cast<GCommand*>(attached);
        // The attached command's own names replace the arguments, while the caller's flags are
        // kept and only added to.
        entry.category = command->getCategory();
        entry.name = command->getName();
        entry.flags |= kFromCommand;
    }
    value->addRef();
    entries_.push_back(entry);
    return value;
}

UValue* UCommandContainer::findCommand(const char* category, const char* name, int32_t& flags) const
{
    for (const Entry& entry : entries_) {
        if (sameText(entry.category, category) && sameText(entry.name, name)) {
            flags = entry.flags;
            return entry.value;
        }
    }
    flags = 0;
    return nullptr;
}

bool UCommandContainer::getCommand(const UValue* value, String& category, String& name) const
{
    for (const Entry& entry : entries_) {
        if (entry.value == value) {
            category = String(entry.category);
            name = String(entry.name);
            return true;
        }
    }
    return false;
}

int32_t UCommandContainer::executeCommand(const char* category, const char* name)
{
    int32_t flags = 0;
    UValue* value = findCommand(category, name, flags);
    if (!value || (flags & kFromCommand))
        return 0;
    // Keeps the value alive through the edit, whose listeners may drop the entry's reference.
    IPtr<UValue> keep(value);
    // Stepped in 64 bits: a value at the largest integer wraps instead of overflowing.
    const int64_t next = int64_t(value->getValue()) + 1;
    // With a range of 0 to 3, a value of 2 becomes 3, and 3 gives 4, which is above the maximum
    // and so becomes 0.
    value->setInt(next > value->getMax() ? value->getMin() : int32_t(next), true);
    return 1;
}

bool UCommandContainer::appendKeysToTooltip(const UControl* control, String& text) const
{
    String category, name;
    if (!control || !getCommand(control->getValue(), category, name))
        return false;
    GCommandManager* manager = GCommandManager::instance();
    category.toMultiByte();
    name.toMultiByte();
    if (!manager || !category.text8() || !name.text8() || !manager->findCommand(category.text8(), name.text8()))
        return false;
    String tip;
    // The qualified call runs UView's tooltip even where the control's class overrides it. The
    // result replaces the caller's text, which stays untouched on the false returns above.
    control->UView::getTooltip(tip, UPoint(0, 0));
    text = tip;
    text.append8("    ");
    if (!manager->describeKeys(category.text8(), name.text8(), text))
        text.append8("!");
    return true;
}

} // namespace vorn
