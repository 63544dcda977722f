// Benchmarks of an attribute tree of 100,000 values written and read in its XML and its binary
// form, each beside a plain reference in the same run: for XML a std::to_chars writer into one
// buffer with byte-identical output and Expat reading into a vector, for the binary form
// length-prefixed std::string records. The counter "ratio" is Vorn's time over the reference's
// (below 1 is faster); "allocsPerAttribute" counts Vorn's heap allocations; for the readers
// "setFloor" is the time of only making the same 100,000 values in an attribute set, over the
// reference's time: the part of the ratio that lies in the set, not in the reader.
#include "heapcounter.h"

#include "collect/fattributes.h"
#include "collect/fattrlist.h"
#include "collect/fbinaryattributes.h"
#include "collect/fxmlattributearchive.h"
#include "collect/fmemorystream.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Sets the size of the tree, of the long list and of the count each reader has to reach, and
// divides the allocation count. The kinds go round by index modulo 4, so 100,000 values make
// 25,000 of each kind.
constexpr int32_t kAttributes = 100000;

// The order counts: values() casts i % 4 straight to a Kind, and referenceBinary() stores the
// enumerator as one byte. Another kind needs a new modulus and a case in every switch over Kind.
enum class Kind
{
    kInt,
    kFloat,
    kText8,
    kText16,
};

// The values of the tree, in the order they are set.
struct Value
{
    // The kind decides which of the fields below is meaningful; the others keep their zero or
    // empty value. Only kText16 fills two of them, text and wide.
    Kind kind;
    std::string name;
    int64_t integer = 0;
    double real = 0;
    std::string text;   // 8-bit, or the UTF-8 form of a 16-bit text
    std::u16string wide;
};

// Built once, on the first call, and shared by the tree and by both reference writers, so that
// their outputs describe the same data. The benchmarks that use it call makeTree() before
// compare(), which keeps the building out of the measured time.
const std::vector<Value>& values()
{
    static const std::vector<Value> all = [] {
        std::vector<Value> made;
        made.reserve(kAttributes);
        for (int32_t i = 0; i < kAttributes; ++i) {
            // For i = 6 this gives kind 2, kText8, and the name "value6". The index in the name
            // makes each name unique.
            Value value{Kind(i % 4), "value" + std::to_string(i), 0, 0, {}, {}};
            switch (value.kind) {
            // Mixes signs and digit counts: i = 0 gives -400000, i = 48 gives -19888 and i = 52
            // gives 11788.
            case Kind::kInt: value.integer = int64_t(i) * 7919 - 400000; break;
            // The added third leaves a value with a long decimal expansion, so writing floats
            // costs many digits.
            case Kind::kFloat: value.real = i * 0.001 + 1.0 / 3.0; break;
            // The ampersand and the angle brackets make both XML writers take their escaping path.
            case Kind::kText8: value.text = "Track " + std::to_string(i) + " & Bus <main>"; break;
            case Kind::kText16:
                // Must spell the same characters as wide: the tree is given wide, while
                // referenceXml() writes text. The accented letter is two bytes here and one 16-bit
                // unit there.
                value.text = "Spur \xc3\xa9 " + std::to_string(i);
                value.wide = u"Spur \u00e9 ";
                // Decimal digits are ASCII, so widening each char gives the right UTF-16 unit.
                for (char c : std::to_string(i))
                    value.wide.push_back(char16_t(c));
                break;
            }
            made.push_back(std::move(value));
        }
        return made;
    }();
    return all;
}

// Adds the values in the order of values(), which the byte comparison with referenceXml() depends
// on. It also serves as the work timed by setSeconds().
IPtr<FAttributes> makeTree()
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    for (const Value& value : values()) {
        const ConstString name(value.name.c_str());
        switch (value.kind) {
        case Kind::kInt: set->setInt(name, value.integer, FAttributeValue::kCreateAppend); break;
        case Kind::kFloat: set->setFloat(name, value.real, FAttributeValue::kCreateAppend); break;
        case Kind::kText8: set->setString8(name, value.text.c_str(), true, FAttributeValue::kCreateAppend); break;
        case Kind::kText16:
            set->setString16(name, value.wide.c_str(), true, FAttributeValue::kCreateAppend);
            break;
        }
    }
    return set;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The tree made once more, its release left out of the time.
double setSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    IPtr<FAttributes> tree = makeTree();
    // The clock is read while the tree is still alive; its release happens only on return.
    const double seconds = secondsSince(start);
    benchmark::DoNotOptimize(tree.get());
    return seconds;
}

// Runs Vorn's operation and the reference alternately, each timed on its own; either answers
// false when its result is wrong. Sets "ratio" and, for readers, "allocsPerAttribute" and
// "setFloor".
template <typename Own, typename Reference>
void compare(benchmark::State& state, Own own, Reference reference, bool reader)
{
    double ownSeconds = 0;
    double referenceSeconds = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        // Restarted right before Vorn's operation and read right after it, so the reference's
        // allocations are not counted.
        heapcounter::restart();
        auto start = std::chrono::steady_clock::now();
        const bool ownRight = own();
        ownSeconds += secondsSince(start);
        allocations += heapcounter::gCounts.allocations;
        // Keeps the reference out of the time the library reports. The ratio does not depend on
        // this, since both sides are summed from their own clock readings.
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        const bool referenceRight = reference();
        referenceSeconds += secondsSince(start);
        state.ResumeTiming();
        // Checked after both timings, so the test itself costs neither side. If both are wrong,
        // Vorn's operation is the one named.
        if (!ownRight || !referenceRight) {
            state.SkipWithError(ownRight ? "the reference went wrong" : "Vorn's operation went wrong");
            break;
        }
    }
    // At least 1, so that the division below is defined even when no iteration was completed.
    const double iterations = double(std::max<int64_t>(state.iterations(), 1));
    // Both sums cover the same iterations, so they divide directly: 30 ms over 20 ms gives 1.5.
    state.counters["ratio"] = referenceSeconds > 0 ? ownSeconds / referenceSeconds : 0;
    if (reader) {
        state.counters["allocsPerAttribute"] = double(allocations) / iterations / kAttributes;
        // The set is made only once here, so its time is scaled up to match a reference sum over
        // all iterations. With 10 iterations, 0.01 s for the set and 0.2 s for the reference, the
        // floor is 0.01 * 10 / 0.2 = 0.5.
        state.counters["setFloor"] = referenceSeconds > 0 ? setSeconds() * iterations / referenceSeconds : 0;
    }
}

std::string contentOf(FMemoryStream& stream)
{
    // The explicit length keeps zero bytes, which the binary form may contain.
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// ---- XML form ----

void appendEscaped(std::string& out, const std::string& text)
{
    // Going byte by byte is correct for UTF-8, because the bytes of a multi-byte character are all
    // above the ASCII range and never match a case. The 20 characters of the text for i = 2 become
    // 30: the ampersand grows by 4, each angle bracket by 3.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

template <typename Number>
void appendNumber(std::string& out, Number value)
{
    char digits[96];
    char* end = nullptr;
    // Chosen at compile time because the integer overloads of std::to_chars take no format or
    // precision. Floats get up to 50 significant digits without trailing zeros, not the shortest
    // form that reads back, since the output has to equal the archive's.
    if constexpr (std::is_floating_point_v<Number>)
        end = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, 50).ptr;
    else
        end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    // std::to_chars writes no terminating zero, so the returned end marks the length.
    out.append(digits, end);
}

// The same document as the archive writes, into one buffer.
std::string referenceXml()
{
    std::string out;
    // 8,388,608 bytes, about 84 for each value, so the document can grow without moving the
    // buffer.
    out.reserve(8 << 20);
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n";
    for (const Value& value : values()) {
        switch (value.kind) {
        case Kind::kInt:
            out += "   <int name=\"";
            appendEscaped(out, value.name);
            out += "\" value=\"";
            appendNumber(out, value.integer);
            out += "\"/>\r\n";
            break;
        case Kind::kFloat:
            out += "   <float name=\"";
            appendEscaped(out, value.name);
            out += "\" value=\"";
            appendNumber(out, value.real);
            out += "\"/>\r\n";
            break;
        // Both text kinds share one element; only the wide marker at the end tells the 16-bit one
        // apart.
        case Kind::kText8:
        case Kind::kText16:
            out += "   <string name=\"";
            appendEscaped(out, value.name);
            out += "\" value=\"";
            appendEscaped(out, value.text);
            out += value.kind == Kind::kText16 ? "\" wide=\"true\"/>\r\n" : "\"/>\r\n";
            break;
        }
    }
    out += "</Settings>\r\n";
    return out;
}

std::string vornXml(FAttributes& set)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
    archive.writeAttributes("Settings", set);
    return contentOf(*stream);
}

void BM_AttributeXmlWrite(benchmark::State& state)
{
    auto set = makeTree();
    // The ratio means something only if both writers do the same work, so every byte is compared
    // once before any timing. The timed runs can then check just the size.
    if (vornXml(*set) != referenceXml()) {
        state.SkipWithError("the reference writer does not write the archive's bytes");
        return;
    }
    // The archive's result is its stream: timed without copying it out.
    const int64_t size = int64_t(referenceXml().size());
    auto own = [&] {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        return archive.writeAttributes("Settings", *set) && stream->getSize() == size;
    };
    // The reference's time includes allocating its buffer, as Vorn's includes making its stream.
    compare(state, own, [] { return !referenceXml().empty(); }, false);
}
BENCHMARK(BM_AttributeXmlWrite)->Unit(benchmark::kMillisecond);

// Expat reading every element's attributes into a vector of name/value pairs.
size_t expatIntoVector(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> read;
    read.reserve(kAttributes);
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // Expat takes plain function pointers, so the handler cannot capture the vector and receives
    // it as user data.
    XML_SetUserData(parser, &read);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** attributes) {
        auto& into = *static_cast<std::vector<std::pair<std::string, std::string>>*>(data);
        const char* name = nullptr;
        const char* value = nullptr;
        // Expat passes names and values alternately in one array ended by a null pointer, hence
        // the step of two.
        for (const XML_Char** a = attributes; *a; a += 2) {
            if (std::strcmp(a[0], "name") == 0)
                name = a[1];
            else if (std::strcmp(a[0], "value") == 0)
                value = a[1];
        }
        // The root element, as referenceXml() writes it, has neither attribute and adds no pair,
        // so a complete read ends at exactly kAttributes.
        if (name && value)
            into.emplace_back(name, value);
    });
    // The final 1 tells Expat that this is the whole document. A parse that stops among the
    // elements shows up in the caller as too few pairs.
    XML_Parse(parser, text.data(), int(text.size()), 1);
    XML_ParserFree(parser);
    return read.size();
}

void BM_AttributeXmlRead(benchmark::State& state)
{
    auto set = makeTree();
    const std::string text = vornXml(*set);
    auto own = [&] {
        // The cast only satisfies the constructor's parameter type. The same text serves every
        // run, so nothing may write through this stream.
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(const_cast<char*>(text.data()), int32_t(text.size())));
        // Released when the lambda returns, so freeing the set counts in Vorn's time, while
        // setSeconds() leaves it out.
        auto read = IPtr<FAttributes>::adopt(new FAttributes);
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kLoading);
        return archive.readAttributes("Settings", *read) && read->countAttributes() == kAttributes;
    };
    compare(state, own, [&] { return expatIntoVector(text) == size_t(kAttributes); }, true);
}
BENCHMARK(BM_AttributeXmlRead)->Unit(benchmark::kMillisecond);

// ---- binary form ----

std::string vornBinary(FAttributes& set)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // The readers below open their archives with the same mode and null argument as this writer.
    FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
    archive.writeAttributes(set);
    return contentOf(*stream);
}

// The size goes first as four bytes in the machine's own byte order, which is enough because the
// same process reads it back. The name "value0" takes 4 + 6 = 10 bytes.
void appendRecord(std::string& out, const void* bytes, uint32_t size)
{
    out.append(reinterpret_cast<const char*>(&size), sizeof(size));
    out.append(static_cast<const char*>(bytes), size);
}

// Each value as a length-prefixed name, a kind byte and a length-prefixed value.
std::string referenceBinary()
{
    std::string out;
    for (const Value& value : values()) {
        appendRecord(out, value.name.data(), uint32_t(value.name.size()));
        // One byte without a length; the reader relies on finding it between name and value. The
        // record for i = 0 is 10 + 1 + 12 = 23 bytes long.
        out.push_back(char(value.kind));
        switch (value.kind) {
        case Kind::kInt: appendRecord(out, &value.integer, sizeof(value.integer)); break;
        case Kind::kFloat: appendRecord(out, &value.real, sizeof(value.real)); break;
        case Kind::kText8: appendRecord(out, value.text.data(), uint32_t(value.text.size())); break;
        // The size is in bytes, two for each UTF-16 unit: the 8 units for i = 3 give 16.
        case Kind::kText16: appendRecord(out, value.wide.data(), uint32_t(value.wide.size() * 2)); break;
        }
    }
    return out;
}

struct Record
{
    std::string name;
    char kind;
    // Holds the raw bytes of any kind; numbers are not converted back.
    std::string value;
};

// Expects whole records as referenceBinary() writes them, since the stored sizes alone move the
// position forward.
size_t readReferenceBinary(const std::string& bytes, std::vector<Record>& records)
{
    size_t at = 0;
    // Reads one length-prefixed field and moves the shared position past it. The size is copied
    // out by memcpy because fields of varying length leave it at unaligned offsets.
    auto field = [&](std::string& into) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at, sizeof(size));
        at += sizeof(size);
        into.assign(bytes.data() + at, size);
        at += size;
    };
    while (at < bytes.size()) {
        Record record;
        field(record.name);
        record.kind = bytes[at++];
        field(record.value);
        records.push_back(std::move(record));
    }
    return records.size();
}

void BM_AttributeBinaryWrite(benchmark::State& state)
{
    auto set = makeTree();
    // Vorn's time here includes copying the result out of the stream, unlike in
    // BM_AttributeXmlWrite.
    compare(
        state, [&] { return !vornBinary(*set).empty(); }, [] { return !referenceBinary().empty(); }, false);
}
BENCHMARK(BM_AttributeBinaryWrite)->Unit(benchmark::kMillisecond);

void BM_AttributeBinaryRead(benchmark::State& state)
{
    auto set = makeTree();
    const std::string bytes = vornBinary(*set);
    // Each side reads its own format, so the two inputs hold the same values but not the same
    // bytes.
    const std::string records = referenceBinary();
    auto own = [&] {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(const_cast<char*>(bytes.data()), int32_t(bytes.size())));
        auto read = IPtr<FAttributes>::adopt(new FAttributes);
        FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
        return archive.readAttributes(*read) && read->countAttributes() == kAttributes;
    };
    auto reference = [&] {
        // Starts empty in each run, so the reference also pays for growing its vector.
        std::vector<Record> read;
        return readReferenceBinary(records, read) == size_t(kAttributes);
    };
    compare(state, own, reference, true);
}
BENCHMARK(BM_AttributeBinaryRead)->Unit(benchmark::kMillisecond);

// One list of 100,000 integers read from its binary record, beside the same integers read into a
// std::vector: the cost of growing the list as it fills.
void BM_AttributeBinaryReadOfOneLongList(benchmark::State& state)
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    for (int32_t i = 0; i < kAttributes; ++i)
        set->addInt("list", int64_t(i) * 7);
    const std::string bytes = vornBinary(*set);
    auto own = [&] {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(const_cast<char*>(bytes.data()), int32_t(bytes.size())));
        auto read = IPtr<FAttributes>::adopt(new FAttributes);
        FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
        // A failed read or a missing name ends as a null pointer, which the return below turns
        // into false.
        const FStringIDAttribute* list = archive.readAttributes(*read) ? read->find("list") : nullptr;
        CmObject* value = list ? list->getObject() : nullptr;
        // The type is tested before the cast, and the set is still alive while its list is
        // counted.
        return value && value->isTypeOf("FIntList", true) && static_cast<FIntList*>(value)->count() == kAttributes;
    };
    auto reference = [&] {
        // The list record ends the stream with its integers.
        std::vector<int64_t> read;
        // 100,000 integers of 8 bytes are the last 800,000 bytes; whatever precedes them is
        // skipped.
        const size_t first = bytes.size() - size_t(kAttributes) * sizeof(int64_t);
        for (size_t at = first; at < bytes.size(); at += sizeof(int64_t)) {
            int64_t value = 0;
            std::memcpy(&value, bytes.data() + at, sizeof(value));
            read.push_back(value);
        }
        return read.size() == size_t(kAttributes);
    };
    // Not marked as a reader, because setFloor would time makeTree(), which builds separate values
    // and not this list.
    compare(state, own, reference, false);
}
BENCHMARK(BM_AttributeBinaryReadOfOneLongList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
