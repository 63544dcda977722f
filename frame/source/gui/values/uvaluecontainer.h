// UValueContainer, the controller that owns a set of values addressed by tag and by name, with
// their bulk store and restore; UValueLinker, which keeps values in step with a master value;
// UValueGroupSwitch, which enables or disables a group of values and undoes exactly that.
#pragma once

#include "base/bitset.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "gui/values/fcontroller.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class FDefaults;
class String;
class UFloatValue;
class UStringValue;

// GUI thread only. Lookups scan in insertion order and the first match wins; names compare byte
// for byte and an empty name is never found. The container takes over the caller's reference
// of every value added; values keep a plain pointer to their controller.
class UValueContainer : public FController
{
public:
    VORN_DECLARE_CMCLASS(UValueContainer, FController)

    UValueContainer();
    // Clones of every value and name; the clones of the values the other controls have this
    // copy as controller.
    UValueContainer(const UValueContainer& other);

    CmObject* clone() const override { return new UValueContainer(*this); }

    UValue* getValue(const char* name) override { return getValueByName(name); }
    // The first value of the tag, or null.
    virtual UValue* findValue(int32_t tag);

    // With a controller the value reports its edits to it (not retained), else it only gets the
    // tag. Answers the value, or null (the value released) when it cannot be added.
    UValue* addValue(UValue* value, CmObject* controller, int32_t tag, const char* name);
    UValue* addUntaggedValue(UValue* value, const char* name);
    UValue* newValue(CmObject* controller, int32_t tag, const char* name);
    UStringValue* newStringValue(CmObject* controller, int32_t tag, const char* name);
    UValue* newStringListValue(CmObject* controller, int32_t tag, const char* name);
    UFloatValue* newPlainFloatValue(CmObject* controller, int32_t tag, const char* name);
    UValue* newIntValue(int32_t minimum, int32_t maximum, CmObject* controller, int32_t tag, const char* name);
    UValue* newIntDefValue(int32_t minimum, int32_t maximum, int32_t defaultValue, CmObject* controller,
                           int32_t tag, const char* name);
    UFloatValue* newFloatValue(float minimum, float maximum, CmObject* controller, int32_t tag, const char* name);
    UFloatValue* newFloatDefValue(float minimum, float maximum, float defaultValue, CmObject* controller,
                                  int32_t tag, const char* name);
    // A plain value whose controller is the command of that category and name (tag 0), so that
    // its edits reach the command; without such a command a plain value with no controller.
    UValue* newCommandValue(const char* category, const char* command, const char* valueName);

    int32_t countValues() const { return values_.count(); }
    // Null out of range; no reference added.
    UValue* valueAt(int32_t index) const;
    int32_t indexOfValue(const UValue* value) const;
    // The values whose controller is this container lose it as controller, then go.
    void removeAllValues();
    UValue* getValueByName(const char* name) const;
    // Null for an empty name or an index out of range.
    const char* getNameAt(int32_t index) const;
    const char* getNameOf(const UValue* value) const;
    const char* getNameOfTag(int32_t tag);

    // By tag: setters on a missing value do nothing, getters answer 0, false or null.
    int32_t getInt(int32_t tag);
    void setInt(int32_t tag, int32_t value);
    void editInt(int32_t tag, int32_t value);
    void toggleValue(int32_t tag);
    float getNormalized(int32_t tag);
    void setNormalized(int32_t tag, double x);
    void enableValue(int32_t tag, bool state);
    bool isValueEnabled(int32_t tag);
    void getValueText(int32_t tag, String& out);
    void setValueText(int32_t tag, const char16_t* text);
    // Without tellController only the dependents hear of the change.
    void setValueTextNotify(int32_t tag, const char16_t* text, bool tellController);
    // Float values only.
    float getFloat(int32_t tag);
    void setFloat(int32_t tag, float value);
    // Text values only.
    void setString(int32_t tag, const ConstString& text);

    // By name, through getValue so that a subclass's lookup is honoured.
    int32_t getIntByName(const char* name);
    void setIntByName(const char* name, int32_t value);
    void editIntByName(const char* name, int32_t value);
    void toggleValueByName(const char* name);
    void enableValueByName(const char* name, bool state);
    bool isValueEnabledByName(const char* name);
    void getValueTextByName(const char* name, String& out);
    void setValueTextByName(const char* name, const char16_t* text);
    float getFloatByName(const char* name);
    void setFloatByName(const char* name, float value);
    void setStringByName(const char* name, const ConstString& text);
    void enableAll(bool state);

    // Every named value under its name; restoring sets what is found as edits.
    bool storeToDefaults(FDefaults* section);
    bool restoreFromDefaults(FDefaults* section);
    // One value by name under key (the name when key is null); false for an unknown value, an
    // empty key, and (restore) a key the section lacks.
    bool storeValue(const char* name, FDefaults* section, const char* key);
    bool restoreValue(const char* name, FDefaults* section, const char* key);
    // Through the global defaults pool's section of that name, version 0.
    bool storeToSection(const char* sectionName);
    bool restoreFromSection(const char* sectionName);
    bool storeToAttributes(FAttributes* attributes);
    bool restoreFromAttributes(FAttributes* attributes);

    // Texts as texts, floats as floats, every other value as its integer.
    static void writeValueToDefaults(UValue* value, FDefaults& section, const char* key);
    // True when something was set (as an edit); a missing key leaves the value untouched.
    static bool readValueFromDefaults(UValue* value, FDefaults& section, const char* key);

protected:
    // Values that outlive the container (a control may still hold one) lose it as controller.
    ~UValueContainer() override;

private:
    // Clears the controller of every value this container controls; the tags stay.
    void releaseControl();

    CmArray values_;
    CmArray names_;
};

// Gives the master's normalized position to every linked value, as an edit, whenever the master
// changes. Holds nothing: the master's destruction only clears it. GUI thread only.
class UValueLinker : public CmObject
{
public:
    VORN_DECLARE_TYPE(UValueLinker, CmObject)

    UValueLinker();
    UValueLinker(const UValueLinker& other);

    CmObject* clone() const override { return new UValueLinker(*this); }
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Becomes the new master's dependent (null allowed) and propagates.
    void setMaster(UValue* master);
    UValue* getMaster() const { return master_; }
    // Appends unless present, then propagates. The value is not retained.
    void addLinkedValue(UValue* value);
    void propagate();

protected:
    ~UValueLinker() override;

private:
    CmLinkedList linked_;
    UValue* master_ = nullptr;
};

// Switching marks the values whose enabled state it changed; undoing gives exactly those the
// opposite state back. The values are not retained: they outlive the switch. GUI thread only.
class UValueGroupSwitch
{
public:
    UValueGroupSwitch();

    void addValue(UValue* value);
    // Every value of the container, in order.
    void addValues(const UValueContainer& container);
    // Enables (true) or disables every value whose enabled state differs, marking it.
    void switchTo(bool state);
    // Gives the marked values the opposite of the last state and clears the marks.
    void undo();
    int32_t countValues() const { return values_.count(); }
    bool isMarked(int32_t index) const { return marks_.getBit(uint32_t(index)); }

private:
    CmArray values_;
    BitSet marks_;
    bool state_ = false;
};

} // namespace vorn
