// The value container and the value linker.
#include "gui/values/uvaluecontainer.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "gui/menus/gcommand.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// Keeps a set of values that can be reached by tag, name or index, and moves their contents to and
// from defaults sections and attributes. Values and names sit in two parallel lists, so index i in
// one belongs to index i in the other, and adding or removing must keep them the same length. Two
// helpers work on values directly: the linker copies a master's normalized position to other
// values whenever the master announces a change, and the group switch enables or disables a set
// and can take that back. The linker depends on the master's destruction message to drop its
// pointer in time.
FUnknown* createUValueContainer() { return static_cast<CmObject*>(new UValueContainer); }

// A yes from these two tests is what permits the unchecked static_casts to UStringValue and
// UFloatValue further down.
bool isStringValue(UValue* value) { return value->isTypeOf("UStringValue", true); }
bool isFloatValue(UValue* value) { return value->isTypeOf("UFloatValue", true); }

} // namespace

MetaClass UValueContainer::metaClass("UValueContainer", &createUValueContainer, nullptr, &FController::metaClass);

UValueContainer::UValueContainer() : values_(0, 10), names_(0, 10)
{
    // Both lists take over the reference of what is added, so an object is released by hand only
    // when its add failed.
    values_.setOwnership(CmContainer::kTakesOver);
    names_.setOwnership(CmContainer::kTakesOver);
}

// A copied value carries over its tag and controller pointer, so until the loop has run the clones
// still point at the other container. Clones with a different controller keep it. The container is
// passed as not owned, because a value holding a reference to the container that holds it would
// keep both alive.
UValueContainer::UValueContainer(const UValueContainer& other)
    : FController(other), values_(other.values_), names_(other.names_)
{
    // The clones of the values the other controls report to this copy, not to the other.
    const CmObject* original = &other;
    for (int32_t i = 0; i < values_.count(); ++i) {
        UValue* value = valueAt(i);
        if (value && value->getControllerObject() == original)
            value->setController(this, value->getTag(), false);
    }
}

// Searches from the front and answers the first match, so with duplicate tags the later values
// can't be reached by tag. A fresh UValue has tag 0, which means a value added without a tag is
// found under 0.
UValue* UValueContainer::findValue(int32_t tag)
{
    for (int32_t i = 0; i < values_.count(); ++i) {
        UValue* value = valueAt(i);
        if (value->getTag() == tag)
            return value;
    }
    return nullptr;
}

// Consumes the caller's reference whatever the outcome: on success the list has it, on failure it
// is given up. After a null answer the caller must not touch the value again. A missing name is
// stored as an empty string so that the name list still gets an entry for this index.
UValue* UValueContainer::addUntaggedValue(UValue* value, const char* name)
{
    if (!value)
        return nullptr;
    CmString* text = new (std::nothrow) CmString(name ? name : "");
    if (!text) {
        value->release();
        return nullptr;
    }
    if (!values_.add(value)) {
        value->release();
        text->release();
        return nullptr;
    }
    if (!names_.add(text)) {
        text->release();
        // The value is already in the list, which now has its reference, so it is given up through
        // the list and not released here. Without this step the lists would differ in length and
        // later names would belong to the wrong values.
        values_.removeAt(values_.count() - 1);
        return nullptr;
    }
    return value;
}

// The value is added first and configured afterwards, since a failed add may already have
// destroyed it. Without a controller only the tag is set, and a controller the value already has
// stays in place.
UValue* UValueContainer::addValue(UValue* value, CmObject* controller, int32_t tag, const char* name)
{
    if (!addUntaggedValue(value, name))
        return nullptr;
    if (controller)
        value->setController(controller, tag, false);
    else
        value->setTag(tag);
    return value;
}

// The allocation may yield null; addUntaggedValue answers null for that, so neither this nor the
// other factories below check it themselves.
UValue* UValueContainer::newValue(CmObject* controller, int32_t tag, const char* name)
{
    return addValue(new (std::nothrow) UValue, controller, tag, name);
}

// The downcast holds because addValue answers either the very pointer it was given or null.
UStringValue* UValueContainer::newStringValue(CmObject* controller, int32_t tag, const char* name)
{
    return static_cast<UStringValue*>(addValue(new (std::nothrow) UStringValue, controller, tag, name));
}

UValue* UValueContainer::newStringListValue(CmObject* controller, int32_t tag, const char* name)
{
    return addValue(new (std::nothrow) UStringListValue, controller, tag, name);
}

UFloatValue* UValueContainer::newPlainFloatValue(CmObject* controller, int32_t tag, const char* name)
{
    return static_cast<UFloatValue*>(addValue(new (std::nothrow) UFloatValue, controller, tag, name));
}

UValue* UValueContainer::newIntValue(int32_t minimum, int32_t maximum, CmObject* controller, int32_t tag,
                                     const char* name)
{
    return addValue(new (std::nothrow) UIntValue(minimum, maximum), controller, tag, name);
}

UValue* UValueContainer::newIntDefValue(int32_t minimum, int32_t maximum, int32_t defaultValue,
                                        CmObject* controller, int32_t tag, const char* name)
{
    return addValue(new (std::nothrow) UIntDefValue(minimum, maximum, defaultValue), controller, tag, name);
}

UFloatValue* UValueContainer::newFloatValue(float minimum, float maximum, CmObject* controller, int32_t tag,
                                            const char* name)
{
    return static_cast<UFloatValue*>(addValue(new (std::nothrow) UFloatValue(minimum, maximum), controller, tag, name));
}

UFloatValue* UValueContainer::newFloatDefValue(float minimum, float maximum, float defaultValue,
                                               CmObject* controller, int32_t tag, const char* name)
{
    return static_cast<UFloatValue*>(
        addValue(new (std::nothrow) UFloatDefValue(minimum, maximum, defaultValue), controller, tag, name));
}

// The command itself becomes the controller. When there is no manager or no such command, the
// value is still made, only without a controller. The tag is 0 in either case, so several command
// values can't be told apart by tag and are best reached by name.
UValue* UValueContainer::newCommandValue(const char* category, const char* command, const char* valueName)
{
    GCommandManager* manager = GCommandManager::instance();
    GCommand* found = manager ? manager->findCommand(category, command) : nullptr;
    return addValue(new (std::nothrow) UValue, found, 0, valueName);
}

UValue* UValueContainer::valueAt(int32_t index) const { return static_cast<UValue*>(values_.at(index)); }

int32_t UValueContainer::indexOfValue(const UValue* value) const
{
    return value ? values_.indexOfObject(value) : -1;
}

// Values may outlive the container through references held elsewhere. They don't reference their
// controller, so they would be left with a dangling pointer if control were not released first.
UValueContainer::~UValueContainer() { releaseControl(); }

// Detaches only the values that report to this container; those with another controller are left
// alone. The current tag is passed back in so that detaching doesn't change it.
void UValueContainer::releaseControl()
{
    CmObject* self = this;
    for (int32_t i = 0; i < values_.count(); ++i) {
        UValue* value = valueAt(i);
        if (value && value->getControllerObject() == self)
            value->setController(nullptr, value->getTag(), false);
    }
}

void UValueContainer::removeAllValues()
{
    // Must come before the lists are emptied, since it finds the values through them.
    releaseControl();
    values_.removeAll();
    names_.removeAll();
}

// The comparison is exact and case-sensitive, and the first match wins. Values without a name are
// skipped, and an empty name finds nothing.
UValue* UValueContainer::getValueByName(const char* name) const
{
    if (!name || !*name)
        return nullptr;
    for (int32_t i = 0; i < names_.count(); ++i) {
        const char* stored = getNameAt(i);
        if (stored && std::strcmp(stored, name) == 0)
            return valueAt(i);
    }
    return nullptr;
}

// An empty stored name reads as null. That is how unnamed values keep their place in the list
// while name lookup, storing and restoring pass over them.
const char* UValueContainer::getNameAt(int32_t index) const
{
    CmString* name = static_cast<CmString*>(names_.at(index));
    if (!name || name->isEmpty())
        return nullptr;
    return name->text8();
}

const char* UValueContainer::getNameOf(const UValue* value) const
{
    const int32_t index = indexOfValue(value);
    return index >= 0 ? getNameAt(index) : nullptr;
}

const char* UValueContainer::getNameOfTag(int32_t tag) { return getNameOf(findValue(tag)); }

// An unknown tag answers 0, which looks the same as a value that holds 0; use findValue where the
// difference matters.
int32_t UValueContainer::getInt(int32_t tag)
{
    UValue* value = findValue(tag);
    return value ? value->getInt() : 0;
}

void UValueContainer::setInt(int32_t tag, int32_t number)
{
    if (UValue* value = findValue(tag))
        value->setInt(number);
}

void UValueContainer::editInt(int32_t tag, int32_t number)
{
    if (UValue* value = findValue(tag))
        value->editInt(number);
}

// Any nonzero number counts as on: 5 asks for 0, and 0 asks for 1.
void UValueContainer::toggleValue(int32_t tag)
{
    if (UValue* value = findValue(tag))
        value->editInt(value->getInt() == 0 ? 1 : 0);
}

float UValueContainer::getNormalized(int32_t tag)
{
    UValue* value = findValue(tag);
    return value ? value->getNormalized() : 0.0f;
}

void UValueContainer::setNormalized(int32_t tag, double x)
{
    if (UValue* value = findValue(tag))
        value->setNormalized(float(x));
}

void UValueContainer::enableValue(int32_t tag, bool state)
{
    if (UValue* value = findValue(tag))
        value->enable(state);
}

// An unknown tag reads as disabled.
bool UValueContainer::isValueEnabled(int32_t tag)
{
    UValue* value = findValue(tag);
    return value && value->isEnabled();
}

// With an unknown tag the output string keeps its former contents.
void UValueContainer::getValueText(int32_t tag, String& out)
{
    if (UValue* value = findValue(tag))
        value->toString(out);
}

void UValueContainer::setValueText(int32_t tag, const char16_t* text)
{
    if (UValue* value = findValue(tag); value && text)
        value->fromString(text);
}

void UValueContainer::setValueTextNotify(int32_t tag, const char16_t* text, bool tellController)
{
    if (UValue* value = findValue(tag))
        value->setString(text, tellController);
}

// Answers 0.0 for values that are not float values, even though they have a number: an integer
// value holding 3 gives 0.0 here and 3 through getInt.
float UValueContainer::getFloat(int32_t tag)
{
    UValue* value = findValue(tag);
    return value && isFloatValue(value) ? static_cast<UFloatValue*>(value)->getFloat() : 0.0f;
}

void UValueContainer::setFloat(int32_t tag, float number)
{
    if (UValue* value = findValue(tag); value && isFloatValue(value))
        static_cast<UFloatValue*>(value)->setFloat(number);
}

void UValueContainer::setString(int32_t tag, const ConstString& text)
{
    if (UValue* value = findValue(tag); value && isStringValue(value))
        static_cast<UStringValue*>(value)->setString(text);
}

// This and the other ByName methods look the value up through the controller interface, not
// through getValueByName directly, so they act on whatever value that lookup answers. The
// fallbacks for a missing value match those of the tag methods.
int32_t UValueContainer::getIntByName(const char* name)
{
    UValue* value = asController()->getValue(name);
    return value ? value->getInt() : 0;
}

void UValueContainer::setIntByName(const char* name, int32_t number)
{
    if (UValue* value = asController()->getValue(name))
        value->setInt(number);
}

void UValueContainer::editIntByName(const char* name, int32_t number)
{
    if (UValue* value = asController()->getValue(name))
        value->editInt(number);
}

void UValueContainer::toggleValueByName(const char* name)
{
    if (UValue* value = asController()->getValue(name))
        value->editInt(value->getInt() == 0 ? 1 : 0);
}

void UValueContainer::enableValueByName(const char* name, bool state)
{
    if (UValue* value = asController()->getValue(name))
        value->enable(state);
}

bool UValueContainer::isValueEnabledByName(const char* name)
{
    UValue* value = asController()->getValue(name);
    return value && value->isEnabled();
}

void UValueContainer::getValueTextByName(const char* name, String& out)
{
    if (UValue* value = asController()->getValue(name))
        value->toString(out);
}

void UValueContainer::setValueTextByName(const char* name, const char16_t* text)
{
    if (UValue* value = asController()->getValue(name); value && text)
        value->fromString(text);
}

float UValueContainer::getFloatByName(const char* name)
{
    UValue* value = asController()->getValue(name);
    return value && isFloatValue(value) ? static_cast<UFloatValue*>(value)->getFloat() : 0.0f;
}

void UValueContainer::setFloatByName(const char* name, float number)
{
    if (UValue* value = asController()->getValue(name); value && isFloatValue(value))
        static_cast<UFloatValue*>(value)->setFloat(number);
}

void UValueContainer::setStringByName(const char* name, const ConstString& text)
{
    if (UValue* value = asController()->getValue(name); value && isStringValue(value))
        static_cast<UStringValue*>(value)->setString(text);
}

void UValueContainer::enableAll(bool state)
{
    for (int32_t i = 0; i < values_.count(); ++i)
        valueAt(i)->enable(state);
}

// The value's type picks the kind of entry: text, float, or integer for the rest.
// readValueFromDefaults must make the same choice in the same order, or an entry would be read
// back as a different kind than it was written.
void UValueContainer::writeValueToDefaults(UValue* value, FDefaults& section, const char* key)
{
    if (isStringValue(value)) {
        const FString& text = static_cast<UStringValue*>(value)->getString();
        section.setString(key, const_cast<FString&>(text).text16());
    } else if (isFloatValue(value)) {
        section.setFloat(key, static_cast<UFloatValue*>(value)->getFloat());
    } else {
        section.setInt(key, value->getInt());
    }
}

// Answers false and leaves the value as it was when the section has no usable entry. A found entry
// is applied through the edit calls and not the plain setters, so restoring counts as an edit of
// the value.
bool UValueContainer::readValueFromDefaults(UValue* value, FDefaults& section, const char* key)
{
    if (isStringValue(value)) {
        const char16_t* text = section.getString(key);
        if (!text)
            return false;
        static_cast<UStringValue*>(value)->setStringAndEdit(ConstString(text));
        return true;
    }
    if (isFloatValue(value)) {
        double number = 0.0;
        if (!section.getFloatChecked(key, number))
            return false;
        static_cast<UFloatValue*>(value)->setFloatAndEdit(float(number));
        return true;
    }
    int32_t number = 0;
    if (!section.getIntChecked(key, number))
        return false;
    value->editInt(number);
    return true;
}

// True means only that there was a section; unnamed values are skipped without affecting the
// answer.
bool UValueContainer::storeToDefaults(FDefaults* section)
{
    if (!section)
        return false;
    for (int32_t i = 0; i < values_.count(); ++i) {
        if (const char* name = getNameAt(i))
            writeValueToDefaults(valueAt(i), *section, name);
    }
    return true;
}

// Results of the single reads are ignored: a value whose entry is missing keeps its current state,
// and the answer is still true.
bool UValueContainer::restoreFromDefaults(FDefaults* section)
{
    if (!section)
        return false;
    for (int32_t i = 0; i < values_.count(); ++i) {
        if (const char* name = getNameAt(i))
            readValueFromDefaults(valueAt(i), *section, name);
    }
    return true;
}

// A null key falls back to the value's name, while an empty key is refused. The value is always
// looked up by name, so a key without a name answers false.
bool UValueContainer::storeValue(const char* name, FDefaults* section, const char* key)
{
    if (!key)
        key = name;
    if (!key || !*key || !section)
        return false;
    UValue* value = getValueByName(name);
    if (!value)
        return false;
    writeValueToDefaults(value, *section, key);
    return true;
}

bool UValueContainer::restoreValue(const char* name, FDefaults* section, const char* key)
{
    if (!key)
        key = name;
    if (!key || !*key || !section)
        return false;
    UValue* value = getValueByName(name);
    if (!value)
        return false;
    return readValueFromDefaults(value, *section, key);
}

bool UValueContainer::storeToSection(const char* sectionName)
{
    return storeToDefaults(FDefaultPool::instance().getSection(sectionName, 0, true));
}

bool UValueContainer::restoreFromSection(const char* sectionName)
{
    return restoreFromDefaults(FDefaultPool::instance().getSection(sectionName, 0, true));
}

// Makes the same choice between text, float and integer as writeValueToDefaults, with the names as
// attribute keys. restoreFromAttributes has to mirror it.
bool UValueContainer::storeToAttributes(FAttributes* attributes)
{
    if (!attributes)
        return false;
    for (int32_t i = 0; i < values_.count(); ++i) {
        const char* name = getNameAt(i);
        if (!name)
            continue;
        UValue* value = valueAt(i);
        if (isStringValue(value)) {
            const FString& text = static_cast<UStringValue*>(value)->getString();
            attributes->setString16(name, const_cast<FString&>(text).text16(), true);
        } else if (isFloatValue(value)) {
            attributes->setFloat(name, static_cast<UFloatValue*>(value)->getFloat());
        } else {
            attributes->setInt(name, value->getInt());
        }
    }
    return true;
}

bool UValueContainer::restoreFromAttributes(FAttributes* attributes)
{
    if (!attributes)
        return false;
    for (int32_t i = 0; i < values_.count(); ++i) {
        const char* name = getNameAt(i);
        // Values without an attribute are passed over, so a partial set of attributes changes only
        // what it contains.
        if (!name || !attributes->hasAttribute(name))
            continue;
        UValue* value = valueAt(i);
        if (isStringValue(value)) {
            if (const char16_t* text = attributes->getString16(name))
                static_cast<UStringValue*>(value)->setStringAndEdit(ConstString(text));
        } else if (isFloatValue(value)) {
            double number = 0.0;
            if (attributes->getDouble(name, number))
                static_cast<UFloatValue*>(value)->setFloatAndEdit(float(number));
        } else {
            // The number is applied only when the read succeeds; otherwise the initial 0 would
            // overwrite the value.
            int32_t number = 0;
            if (attributes->getInt32(name, number))
                value->editInt(number);
        }
    }
    return true;
}

UValueLinker::UValueLinker() = default;

UValueLinker::UValueLinker(const UValueLinker& other) : CmObject(), linked_(other.linked_), master_(other.master_)
{
    // A copy follows the master's lifetime too, or its pointer could outlive the master.
    if (master_)
        master_->addDependent(this);
}

// Unregisters so that later announcements of the master don't reach a destroyed linker.
UValueLinker::~UValueLinker()
{
    if (master_)
        FObject::removeDependent(static_cast<IDependent*>(master_), this);
}

// The old master is unregistered while its pointer is still at hand. Registering with the new one
// also clears its kSilentUntilDependent flag, so a master that was silent until now starts
// announcing. Null unlinks: the linked values stay where they are, because propagate then returns
// at once.
void UValueLinker::setMaster(UValue* master)
{
    if (master_)
        FObject::removeDependent(static_cast<IDependent*>(master_), this);
    master_ = master;
    if (master_)
        master_->addDependent(this);
    propagate();
}

// A value that is already linked is not added twice. The master's position is sent out in either
// case, and to all linked values, not just the new one.
void UValueLinker::addLinkedValue(UValue* value)
{
    if (!value)
        return;
    if (linked_.indexOfObject(value) < 0)
        linked_.append(value);
    propagate();
}

// Passes on the position within the range, not the number. With linear ranges, a master at 5 in 0
// to 10 gives 0.5, which puts a linked value of 0 to 200 at 100. The call goes through IValue2,
// whose two-argument form carries the asEdit flag, so the linked values are changed as by an edit.
void UValueLinker::propagate()
{
    if (!master_)
        return;
    const float x = master_->getNormalized();
    for (int32_t i = 0; i < linked_.count(); ++i) {
        UValue* value = static_cast<UValue*>(linked_.at(i));
        static_cast<IValue2*>(value)->setNormalized(x, true);
    }
}

// Reacts to the current master only; messages from other objects are dropped.
void UValueLinker::onChanged(CmObject* changedObject, int32_t message)
{
    if (!master_ || !changedObject || changedObject != static_cast<CmObject*>(master_) ||
        !changedObject->isTypeOf("UValue", true))
        return;
    // The master sends this from its destructor, at once and not queued, so the pointer can be
    // cleared while the object still exists. There is no position to pass on any more, hence the
    // return before propagate.
    if (message == kMsgDestroyed) {
        FObject::removeDependent(static_cast<IDependent*>(master_), this);
        master_ = nullptr;
        return;
    }
    propagate();
}

UValueGroupSwitch::UValueGroupSwitch() : values_(0, 10) { values_.setOwnership(CmContainer::kHoldsPlain); }

// Bit i of the marks belongs to value i, so the marks grow with the list. They record which values
// the last switch really changed.
void UValueGroupSwitch::addValue(UValue* value)
{
    if (value && values_.add(value))
        marks_.setSize(uint32_t(values_.count()));
}

void UValueGroupSwitch::addValues(const UValueContainer& container)
{
    for (int32_t i = 0; i < container.countValues(); ++i)
        addValue(container.valueAt(i));
}

// Only values whose state differs are changed and marked. With A enabled and B disabled,
// switchTo(false) disables A and sets bit 0, while B stays unmarked, so undo enables A again and
// leaves B disabled. Call undo before switching to the opposite state, because only the latest
// state is remembered for all marks.
void UValueGroupSwitch::switchTo(bool state)
{
    state_ = state;
    for (int32_t i = 0; i < values_.count(); ++i) {
        UValue* value = static_cast<UValue*>(values_.at(i));
        if (value->isEnabled() != state) {
            value->enable(state);
            marks_.setBit(uint32_t(i));
        }
    }
}

void UValueGroupSwitch::undo()
{
    for (int32_t i = 0; i < values_.count(); ++i) {
        if (!marks_.getBit(uint32_t(i)))
            continue;
        // A marked value had the opposite of the switched state before, so the negation brings
        // that back. Clearing its mark makes a second undo do nothing.
        static_cast<UValue*>(values_.at(i))->enable(!state_);
        marks_.clearBit(uint32_t(i));
    }
}

} // namespace vorn
