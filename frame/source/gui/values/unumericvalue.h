// The numeric values: UIntValue and UIntDefValue (32-bit integers), UFloatValue and
// UFloatDefValue (32-bit floats with precision and step), UFloatTransformValue (a float whose
// normalized position goes through an outside transform).
#pragma once

#include "gui/values/uvalue.h"

#include <cstdint>

namespace vorn {

class UColor;

// Reads a typed number as UIntValue and UFloatValue do: the last comma is a decimal point, and a
// last character "*", "+", "-" or "/" applies the number to current ("/" by 0 keeps current).
// A text without a number reads as 0.
double parseValueText(const char16_t* text, double current);

class UIntValue : public UValue
{
public:
    VORN_DECLARE_CMCLASS(UIntValue, UValue)

    // The value starts at the minimum.
    UIntValue(int32_t minimum = 0, int32_t maximum = 1);
    UIntValue(const UIntValue& other) = default;

    CmObject* clone() const override { return new UIntValue(*this); }

    using UValue::setInt;
    using UValue::setNormalized;
    void setInt(int32_t value) override;
    int32_t getInt() override { return value_; }
    int32_t getMin() override { return minimum_; }
    int32_t getMax() override { return maximum_; }
    void setMin(int32_t value) override;
    void setMax(int32_t value) override;
    void setNormalized(float x) override;
    void decrement() override;
    void increment() override;
    void setWrapping(bool state) override { setFlagBits(kWrapping, state); }
    void toString(String& out) override;
    void fromString(const char16_t* text) override;
    int32_t getKind() override { return 1; }
    float getNormalized() override;

    // For colour values: the integer as 0xRRGGBB.
    void setFromColor(const UColor& color);
    // Fills the colour's channels from the integer as 0xRRGGBB; true.
    bool getColor(UColor& color) const;

protected:
    ~UIntValue() override = default;

    int32_t value_;
    int32_t minimum_;
    int32_t maximum_;
};

class UIntDefValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(UIntDefValue, UIntValue)

    UIntDefValue(int32_t minimum = 0, int32_t maximum = 1, int32_t defaultValue = 0);
    UIntDefValue(const UIntDefValue& other) = default;

    CmObject* clone() const override { return new UIntDefValue(*this); }

    bool getDefault(int32_t& value) override;
    // Announces nothing; true.
    bool setDefault(int32_t value) override;

protected:
    ~UIntDefValue() override = default;

    int32_t default_;
};

class UFloatValue : public UValue, public IFloatValue
{
public:
    VORN_DECLARE_CMCLASS(UFloatValue, UValue)

    // The value starts at the minimum; precision 4, step derived from it. The bounds are kept as
    // given, neither raised to meet the other; an infinite one is taken as the largest float
    // towards it and kept as an endless end, a NaN one keeps the default.
    UFloatValue(float minimum = 0.0f, float maximum = 1.0f);
    UFloatValue(const UFloatValue& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UValue::addRef(); }
    uint32_t release() override { return UValue::release(); }
    CmObject* clone() const override { return new UFloatValue(*this); }

    // "Value" as a double; the range is not stored. Restoring sets it as an edit.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The value as a 32-bit float; reading sets it as an edit and answers false when short.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;

    using UValue::setFloat;
    using UValue::setInt;
    using UValue::setNormalized;
    void setInt(int32_t value) override { setFloat(float(value)); }
    int32_t getInt() override { return truncateToInt32(value_); }
    int32_t getMin() override { return truncateToInt32(minimum_); }
    int32_t getMax() override { return truncateToInt32(maximum_); }
    void setMin(int32_t value) override { setMinFloat(float(value)); }
    void setMax(int32_t value) override { setMaxFloat(float(value)); }
    void setNormalized(float x) override;
    void decrement() override;
    void increment() override;
    void copyFrom(UValue& other) override;
    bool getDefault(int32_t& value) override;
    bool setDefault(int32_t value) override;
    void setWrapping(bool state) override { setFlagBits(kWrapping, state); }
    // The float is remembered exactly around the formatting.
    void formatNormalized(float x, String& out) override;
    void formatInt(int32_t value, String& out) override;
    void toString(String& out) override;

    float getFloat() override { return value_; }
    // Constrains; a NaN is refused. Announces message 1 when the value changed.
    virtual void setFloat(float value);
    virtual float constrainFloat(float value);
    virtual void setFloatAndEdit(float value);
    void editFloat(float value) { setFloatAndEdit(value); }
    bool getDefaultFloat(float& value) override;
    bool setDefaultFloat(float value) override;

    void fromString(const char16_t* text) override;
    int32_t getKind() override { return 2; }
    void setFloat(float value, bool asEdit) override;
    float getMinFloat() override { return minimum_; }
    float getMaxFloat() override { return maximum_; }
    // A NaN bound is refused; an infinite one is taken as the largest float towards it and kept
    // as an endless end, which makes a wrapping value clamp (a finite end there still wraps).
    void setMinFloat(float value) override;
    void setMaxFloat(float value) override;
    float getNormalized() override;
    bool resetToDefault() override;

    void setPrecision(int32_t decimals) override { precision_ = decimals; }
    int32_t getPrecision() override { return precision_; }

    // 0 derives the step from the precision.
    void setStep(float step) { step_ = step; }
    // The step when above 0, else 10 to the power of -precision (1 for a precision <= 0).
    float getStep() const;

protected:
    ~UFloatValue() override = default;

    float value_;
    float minimum_;
    float maximum_;
    // The bound was set infinite (it is kept as the largest float).
    bool endlessMinimum_ = false;
    bool endlessMaximum_ = false;
    float step_ = 0.0f;
    int32_t precision_ = 4;
};

class UFloatDefValue : public UFloatValue
{
public:
    VORN_DECLARE_CMCLASS(UFloatDefValue, UFloatValue)

    UFloatDefValue(float minimum = 0.0f, float maximum = 1.0f, float defaultValue = 0.0f);
    UFloatDefValue(const UFloatDefValue& other) = default;

    CmObject* clone() const override { return new UFloatDefValue(*this); }

    bool getDefaultFloat(float& value) override;
    // Announces nothing; true.
    bool setDefaultFloat(float value) override;

protected:
    ~UFloatDefValue() override = default;

    float default_;
};

// Without a transform it behaves as UFloatDefValue 0 to 1, default 0.
class UFloatTransformValue : public UFloatDefValue, public IValueTransformTarget
{
public:
    VORN_DECLARE_TYPE(UFloatTransformValue, UFloatDefValue)

    // Retains the transform; its ends become the range.
    explicit UFloatTransformValue(IValueTransform* transform = nullptr);
    UFloatTransformValue(const UFloatTransformValue& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UValue::addRef(); }
    uint32_t release() override { return UValue::release(); }
    // A new value on the same transform.
    CmObject* clone() const override { return new UFloatTransformValue(transform_); }

    using UFloatValue::setNormalized;
    void setNormalized(float x) override;
    float getNormalized() override;

    IValueTransform* getTransform() override { return transform_; }
    void setTransform(IValueTransform* transform) override;

protected:
    ~UFloatTransformValue() override;

private:
    IValueTransform* transform_ = nullptr;
};

} // namespace vorn
