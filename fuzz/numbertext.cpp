// Fuzz harness of the number texts: the string scanners in both widths, the quantities of the
// formatted values, colours, and the numeric and rational values read from a text.
#include "gui/values/uformatedvalue.h"
#include "fuzzinput.h"
#include "gui/graphics/ucolor.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/urationalvalue.h"
#include "textvalues.h"

using namespace vorn;

namespace {

// Results are discarded and nothing is compared, so a scan fails the harness only by crashing or
// tripping a sanitizer. The targets start at zero and are reused by later scans.
void scanAll(const String& text)
{
    int64_t i64 = 0;
    uint64_t u64 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    uint8_t byte = 0;
    double real = 0;
    for (const bool skip : {true, false}) {
        text.scanInt64(i64, 0, skip);
        text.scanUInt64(u64, 0, skip);
        text.scanInt32(i32, 0, skip);
        text.scanUInt32(u32, 0, skip);
        text.scanHexByte(byte, 0, skip);
        text.scanFloat(real, 0, skip);
        // Starts away from 0 also reach the edges: for an empty text 1 is already past the end,
        // while half the length gives 0; for seven characters it gives 3.
        text.scanInt32(i32, 1, skip);
        text.scanFloat(real, text.length() / 2, skip);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = fuzz::text16Of(data, size);
    const std::string text8 = fuzz::text8Of(data, size);
    // Only a pointer is passed, so each text ends at its first zero unit, whatever follows it in
    // the input.
    scanAll(String(text.c_str()));
    scanAll(String(text8.c_str()));
    const ConstString view(text.c_str());
    String out;
    // Stepping by one relies on the kinds being consecutive integers from kPlain to kHexadecimal.
    for (int32_t kind = UFormatedValue::kPlain; kind <= UFormatedValue::kHexadecimal; ++kind) {
        int64_t value = 0;
        if (UFormatedValue::parseValue(view, value, kind))
            UFormatedValue::formatValue(out, value, kind);
        fuzz::readIntoValue(new UFormatedValue(kind, -1000000, 1000000), text.c_str());
    }
    int64_t bytes = 0;
    // The double holds whole numbers exactly only up to 2^53, so 9007199254740993 is formatted
    // from 9007199254740992.
    if (UFormatedValue::parseSize(view, bytes))
        UFormatedValue::formatSize(out, double(bytes));
    UColor colour;
    UColor::fromString(text.c_str(), colour);
    UColor::fromString(text8.c_str(), colour);
    // The lowest int is written as a subtraction because 2147483648 does not fit a 32-bit int
    // literal.
    fuzz::readIntoValue(new UIntValue(-2147483647 - 1, 2147483647), text.c_str());
    fuzz::readIntoValue(new UFloatValue(-1e30f, 1e30f), text.c_str());
    fuzz::readIntoValue(new URationalValue(1, 1, 0), text.c_str());
    return 0;
}
