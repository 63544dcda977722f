// The GUI value registry: parsing value texts, and the per-controller and process-wide
// entries.
#include "gui/values/guivalueregistry.h"

#include "base/classfactory.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvalue.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Turns value texts into values and shares them between callers. A request goes from getGuiValue
// to the single registry, which searches the list of its prefix and otherwise makes an entry,
// whose constructor parses the text. The two lists differ in ownership: a "ctrl:" value belongs to
// its users and its entry goes when it is destroyed, while a "glob:" value is kept by a reference
// that the registry does not give back.
constexpr const char* kControllerPrefix = "ctrl:";
constexpr const char* kGlobalPrefix = "glob:";

// Dropping empty pieces shifts the later ones: "ctrl:int::5" gives "ctrl", "int", "5", so 5 is
// read as the minimum, not the maximum.
std::vector<std::string> piecesOf(const char* text)
{
    std::vector<std::string> pieces;
    std::string piece;
    auto flush = [&] {
        const size_t first = piece.find_first_not_of(" \t");
        if (first != std::string::npos) {
            const size_t last = piece.find_last_not_of(" \t");
            pieces.push_back(piece.substr(first, last - first + 1));
        }
        piece.clear();
    };
    for (const char* c = text; *c; ++c) {
        if (*c == ':')
            flush();
        else
            piece.push_back(*c);
    }
    // The last piece has no ":" after it, so it is stored here.
    flush();
    return pieces;
}

int32_t toInt32(const std::string& text)
{
    // Text without leading digits gives 0 and trailing text is ignored. The wide result is
    // clamped, so "3000000000" becomes 2147483647 instead of wrapping.
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, number)));
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Keeps the entries; a dependent of every "ctrl:" value, so that it drops the entry of a value
// that goes.
class GuiValueRegistry : public CmObject
{
public:
    UValue* lookupOrCreate(const char* name, const void* controller);
    void onChanged(CmObject* changedObject, int32_t message) override;

private:
    static GuiValueEntry* findEntry(const char* name, const void* controller, const std::vector<IPtr<GuiValueEntry>>& list);

    std::vector<IPtr<GuiValueEntry>> ctrlEntries_;
    std::vector<IPtr<GuiValueEntry>> globEntries_;
};

GuiValueEntry* GuiValueRegistry::findEntry(const char* name, const void* controller,
                                           const std::vector<IPtr<GuiValueEntry>>& list)
{
    // Compares the whole untrimmed text, so pieces the parser ignores still tell values apart:
    // "ctrl:int:0:1:0:a" and "ctrl:int:0:1:0:b" are two values for one controller.
    for (const IPtr<GuiValueEntry>& entry : list)
        if (entry->getController() == controller && std::strcmp(entry->getSpec().text8(), name) == 0)
            return entry.get();
    return nullptr;
}

UValue* GuiValueRegistry::lookupOrCreate(const char* name, const void* controller)
{
    // The prefix must open the text exactly; " ctrl:int" gets null here although makeGuiValue
    // accepts it.
    if (startsWith(name, kControllerPrefix)) {
        if (GuiValueEntry* found = findEntry(name, controller, ctrlEntries_)) {
            found->getValue()->addRef();
            return found->getValue();
        }
        auto entry = IPtr<GuiValueEntry>::adopt(new GuiValueEntry(name, controller));
        if (UValue* value = entry->getValue()) {
            ctrlEntries_.push_back(entry);
            // Being a dependent is how the registry hears of the value's end; without it the entry
            // would keep a dangling pointer.
            value->addDependent(static_cast<IDependent*>(this));
            // The reference from creation passes to the caller, so none is added and the value can
            // die with its last user.
            return value;
        }
        return nullptr;
    }
    if (startsWith(name, kGlobalPrefix)) {
        // The null key leaves the caller's controller out of the search, which makes the value
        // common to the process.
        if (GuiValueEntry* found = findEntry(name, nullptr, globEntries_)) {
            if (!found->getValue())
                return nullptr;
            found->getValue()->addRef();
            return found->getValue();
        }
        auto entry = IPtr<GuiValueEntry>::adopt(new GuiValueEntry(name, nullptr));
        // Stored even when the text gave no value, so a repeated bad text is answered from the
        // list without parsing it again.
        globEntries_.push_back(entry);
        UValue* value = entry->getValue();
        if (value)
            value->addRef();
        return value;
    }
    return nullptr;
}

void GuiValueRegistry::onChanged(CmObject* changedObject, int32_t message)
{
    if (message != kMsgDestroyed || !changedObject)
        return;
    for (auto it = ctrlEntries_.begin(); it != ctrlEntries_.end(); ++it) {
        if ((*it)->getValue() != changedObject)
            continue;
        // Must precede forgetValue, which clears the pointer used here.
        FObject::removeDependent(static_cast<IDependent*>((*it)->getValue()), this);
        (*it)->forgetValue();
        ctrlEntries_.erase(it);
        // The erase invalidates the iterator, and each entry made its own value, so no second
        // match can follow.
        return;
    }
}

GuiValueRegistry& registry()
{
    // Lives until the process ends: "glob:" values stay for the whole run.
    static GuiValueRegistry* instance = new GuiValueRegistry;
    return *instance;
}

} // namespace

MetaClass GuiValueEntry::metaClass("GuiValueEntry", nullptr, nullptr, &CmObject::metaClass);

GuiValueEntry::GuiValueEntry(const char* spec, const void* controller)
    : spec_(spec ? spec : ""), controller_(controller), value_(makeGuiValue(spec))
{
}

UValue* makeGuiValue(const char* spec)
{
    if (!spec)
        return nullptr;
    const std::vector<std::string> pieces = piecesOf(spec);
    // A prefix alone, such as "ctrl", names no type and gives null.
    if (pieces.size() < 2 || (pieces[0] != "ctrl" && pieces[0] != "glob"))
        return nullptr;
    if (pieces[1] == "int") {
        auto* value = new UIntValue(0, 0);
        if (pieces.size() > 2)
            value->setMin(toInt32(pieces[2]));
        if (pieces.size() > 3)
            value->setMax(toInt32(pieces[3]));
        // Set after the range so that the start value is limited by it: "ctrl:int:-5:5:9" starts
        // at 5. Missing numbers leave 0.
        if (pieces.size() > 4)
            value->setInt(toInt32(pieces[4]));
        return value;
    }
    if (pieces[1] == "bool") {
        auto* value = new UValue;
        // Only the exact lower-case "true" switches it on; "TRUE" or no third piece gives 0.
        value->setInt(pieces.size() > 2 && pieces[2] == "true" ? 1 : 0);
        return value;
    }
    return nullptr;
}

UValue* getGuiValue(const char* name, const void* controller)
{
    if (!name)
        return nullptr;
    return registry().lookupOrCreate(name, controller);
}

} // namespace vorn
