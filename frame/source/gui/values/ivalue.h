// The interfaces of user-interface values: the parameter interface IParameter, IValue, IValue2,
// text representations, plug-in edit targets, float values, value transforms and string lists.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class IString;

// The first two operations of a value as an outside object sees it.
class IParameter : public FUnknown
{
public:
    static const FUID& iid();

    // Copies at most 127 characters of the value's text and always terminates; buffer holds 128.
    virtual void getString(char16_t* buffer) = 0;
    // The value's own parser; the result is set as a user edit.
    virtual void fromString(const char16_t* text) = 0;
};

class IValue : public IParameter
{
public:
    static const FUID& iid();

    virtual int32_t getInt() = 0;
    // Sets the integer and reports a user edit.
    virtual void editInt(int32_t value) = 0;
    virtual int32_t getMin() = 0;
    virtual int32_t getMax() = 0;
    // Makes an adapter around the target the value's owned controller; null removes the
    // controller. The target is not referenced: it outlives the binding.
    virtual void setPlugTarget(FUnknown* target, int32_t tag) = 0;
};

// The full parameter interface; every operation acts on the value behind it, on the GUI thread.
class IValue2 : public IValue
{
public:
    static const FUID& iid();

    using IParameter::getString;

    // 0 plain, 1 integer, list and menu values, 2 float, 3 text.
    virtual int32_t getKind() = 0;
    virtual int32_t getTag() = 0;
    virtual void setNotify(bool notify) = 0;
    virtual void enable(bool state) = 0;
    virtual bool isEnabled() = 0;
    // True begins an edit gesture, false ends it successfully.
    virtual void setEditGesture(bool begin) = 0;
    virtual bool isEditing() = 0;
    // With a buffer: at most size - 1 characters and a terminator. Without one: size becomes
    // the length the text needs, terminator included.
    virtual void getString(char16_t* buffer, int32_t& size) = 0;
    // The value's parser; without tellController the controller hears nothing of the edit.
    // A null text does nothing.
    virtual void setString(const char16_t* text, bool tellController) = 0;
    virtual void setInt(int32_t value, bool asEdit) = 0;
    virtual void setMin(int32_t value) = 0;
    virtual void setMax(int32_t value) = 0;
    virtual float getFloat() = 0;
    virtual void setFloat(float value, bool asEdit) = 0;
    virtual float getMinFloat() = 0;
    virtual float getMaxFloat() = 0;
    virtual void setMinFloat(float value) = 0;
    virtual void setMaxFloat(float value) = 0;
    // (value - min) / (max - min); 0 for an empty range.
    virtual float getNormalized() = 0;
    virtual void setNormalized(float x, bool asEdit) = 0;
    // The controller, no reference added; null when there is none.
    virtual FUnknown* getController() = 0;
    // False when the value has no default.
    virtual bool resetToDefault() = 0;
    virtual bool setDefaultFloat(float value) = 0;
    virtual bool getDefaultFloat(float& value) = 0;
    // Types: 1 automatable, 2, 4, 8 kept flags, 16 wrapping; others false or ignored.
    virtual bool getFlag(int32_t type) = 0;
    virtual void setFlag(int32_t type, bool state) = 0;

    void setEnabled(bool state) { enable(state); }
};

// An outside object that produces and parses a value's text. Both operations answer 0 when
// they handled the request.
class IStringRepresentation : public FUnknown
{
public:
    static const FUID& iid();

    virtual tresult toString(IValue2* value, IString* result) = 0;
    virtual tresult fromString(IValue2* value, const char16_t* text) = 0;
};

class IStringRepresentationTarget : public FUnknown
{
public:
    static const FUID& iid();

    // The value retains the representation; null removes it.
    virtual void setRepresentation(IStringRepresentation* representation) = 0;
    // No reference added.
    virtual IStringRepresentation* getRepresentation() = 0;
};

// What a plug-in target answers to hear of edit gestures on its values.
class IValueEditTarget : public FUnknown
{
public:
    static const FUID& iid();

    virtual void beginEdit(IValue2* value) = 0;
    virtual void endEdit(IValue2* value) = 0;
};

// What a plug-in target answers to hear of edits of its values.
class IValueChangeTarget : public FUnknown
{
public:
    static const FUID& iid();

    virtual void valueChanged(IValue2* value, int32_t tag) = 0;
};

class IFloatValue : public FUnknown
{
public:
    static const FUID& iid();

    // Decimals shown by the value's text.
    virtual void setPrecision(int32_t decimals) = 0;
    virtual int32_t getPrecision() = 0;
};

// An outside mapping between a float value and its normalized position 0 to 1.
class IValueTransform : public FUnknown
{
public:
    static const FUID& iid();

    virtual double toNormalized(double plain) = 0;
    virtual double fromNormalized(double normalized) = 0;
};

class IValueTransformTarget : public FUnknown
{
public:
    static const FUID& iid();

    // No reference added.
    virtual IValueTransform* getTransform() = 0;
    // Retains the transform; null removes it.
    virtual void setTransform(IValueTransform* transform) = 0;
};

// The texts of a list value. Texts compare exactly.
class IStringList : public FUnknown
{
public:
    static const FUID& iid();

    // Null texts are ignored.
    virtual void add(const char16_t* text) = 0;
    // Adds each text of a null-terminated array.
    virtual void addStrings(const char16_t* const* texts) = 0;
    // False for an index outside 0 to count - 1.
    virtual bool setString(int32_t index, const char16_t* text) = 0;
    // The entry's text, valid until the entry changes; null when there is none.
    virtual const char16_t* getString(int32_t index) = 0;
    virtual void removeAll() = 0;
    virtual bool removeAt(int32_t index) = 0;
    virtual int32_t count() = 0;
    virtual bool contains(const char16_t* text) = 0;
};

} // namespace vorn
