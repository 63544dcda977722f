// Tests of writing a variant into user-interface values.
#include "collect/cmvariant.h"

#include "collect/cmstring.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vorn {
namespace {

// What applyTo leaves in an integer value (range -1000000 to 1000000 unless wide), a float value
// (range -100 to 100) or a text value, and whether the value heard a user edit.
enum class Target
{
    Int,
    WideInt,
    Float,
    FloatDef,
    Text,
};

IPtr<UValue> newTarget(Target target)
{
    switch (target) {
    case Target::Int:
        return IPtr<UValue>::adopt(new UIntValue(-1000000, 1000000));
    case Target::WideInt:
        return IPtr<UValue>::adopt(new UIntValue(INT32_MIN, INT32_MAX));
    case Target::Float:
        return IPtr<UValue>::adopt(new UFloatValue(-100.0f, 100.0f));
    case Target::FloatDef:
        return IPtr<UValue>::adopt(new UFloatDefValue(-100.0f, 100.0f, 0.0f));
    case Target::Text:
        return IPtr<UValue>::adopt(new UStringValue(u"old"));
    }
    return {};
}

TEST(CmVariant, ApplyToWritesEachKindThroughTheMatchingSetter)
{
    IPtr<CmString> word = IPtr<CmString>::adopt(new CmString("word"));
    struct Case
    {
        const char* what;
        std::function<CmVariant()> make;
        Target target;
        double number;       // the value's integer, or its float for float targets
        std::u16string text; // for text targets
        size_t edits;
    };
    const Case cases[] = {
        {"integer", [] { return CmVariant(int64_t(42)); }, Target::Int, 42, u"", 0},
        {"integer into a float", [] { return CmVariant(int64_t(-7)); }, Target::Float, -7, u"", 0},
        {"integer above 32 bits", [] { return CmVariant(int64_t(1) << 40); }, Target::WideInt, INT32_MAX, u"", 0},
        {"integer below 32 bits", [] { return CmVariant(-(int64_t(1) << 40) + 5); }, Target::WideInt, INT32_MIN,
         u"", 0},
        {"integer kept in range", [] { return CmVariant(int64_t(5000000)); }, Target::Int, 1000000, u"", 0},
        {"double into an integer", [] { return CmVariant(2.75); }, Target::Int, 2, u"", 0},
        {"negative double into an integer", [] { return CmVariant(-2.75); }, Target::Int, -2, u"", 0},
        {"huge double into an integer", [] { return CmVariant(1e12); }, Target::WideInt, INT32_MAX, u"", 0},
        {"double into a float", [] { return CmVariant(2.75); }, Target::Float, 2.75, u"", 0},
        {"double into a derived float", [] { return CmVariant(-3.5); }, Target::FloatDef, -3.5, u"", 0},
        {"16-bit text into an integer", [] { return CmVariant(u"17"); }, Target::Int, 17, u"", 1},
        {"16-bit text into a float", [] { return CmVariant(u"1,5"); }, Target::Float, 1.5, u"", 1},
        {"16-bit text", [] { return CmVariant(u"new"); }, Target::Text, 0, u"new", 1},
        {"8-bit text widened", [] { return CmVariant("caf\xE9"); }, Target::Text, 0, u"caf\u00E9", 1},
        {"null 8-bit text", [] { return CmVariant(static_cast<const char*>(nullptr)); }, Target::Text, 0, u"", 1},
        {"null 16-bit text", [] { return CmVariant(static_cast<const char16_t*>(nullptr)); }, Target::Text, 0, u"",
         1},
        {"empty variant", [] { return CmVariant(); }, Target::Text, 0, u"", 1},
        {"string object", [&] { return CmVariant(static_cast<CmObject*>(word.get())); }, Target::Text, 0, u"word", 1},
        {"object without text", [] { return CmVariant(static_cast<CmObject*>(new CmVariant(int64_t(1)))); },
         Target::Text, 0, u"", 1},
    };
    for (const Case& c : cases) {
        IPtr<UValue> value = newTarget(c.target);
        IPtr<valuetest::RecordingController> controller =
            IPtr<valuetest::RecordingController>::adopt(new valuetest::RecordingController);
        value->setController(controller.get(), 3, false);
        CmVariant variant = c.make();
        variant.applyTo(value.get());
        if (c.target == Target::Text) {
            EXPECT_EQ(std::u16string(static_cast<UStringValue*>(value.get())->getString().text16()), c.text) << c.what;
        } else if (c.target == Target::Float || c.target == Target::FloatDef) {
            EXPECT_FLOAT_EQ(value->getFloat(), float(c.number)) << c.what;
        } else {
            EXPECT_EQ(value->getInt(), int32_t(c.number)) << c.what;
        }
        EXPECT_EQ(controller->edits.size(), c.edits) << c.what;
        if (CmObject* held = variant.getObject(); held && held != word.get())
            held->release();
        value->setController(nullptr, 0, false);
        variant.applyTo(nullptr);
    }
}

} // namespace
} // namespace vorn
