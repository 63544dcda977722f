// Benchmarks of the framework's XML tokenizer and the attribute reader on a multi-megabyte
// attribute document, beside Expat reading the same bytes; the counter "vsExpat" is the time
// ratio to Expat (below 1 is faster).
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "collect/fxmlparser.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <string>

namespace vorn {
namespace {

// About 4 MB: integers, doubles, texts, lists and bytes in nested members.
const std::string& document()
{
    // Built by the first call and kept for the whole run, so the benchmarks all read identical
    // bytes and later calls cost next to nothing.
    static const std::string text = [] {
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        for (int i = 0; i < 6000; ++i) {
            auto* member = new FAttributes;
            member->setInt("index", i);
            member->setFloat("gain", i * 0.001);
            // The ampersand and the angle bracket cannot stand as they are in XML text, so this
            // value brings escapes into the document; the title below adds characters outside
            // ASCII.
            member->setString8("name", "Track & \"Bus\" <main>", true);
            member->setString16("title", u"Spur \u00e9 \u4e2d", true);
            for (int k = 0; k < 8; ++k)
                member->addInt("values", int64_t(k) * i);
            uint8_t bytes[96];
            // The cast keeps the low 8 bits, so the bytes vary between members: k = 95 and i =
            // 5999 give 569,905, stored as 49.
            for (int k = 0; k < 96; ++k)
                bytes[k] = uint8_t(k * i);
            member->setBinary("data", bytes, 96, true);
            set->setObject(ConstString("Track"), member, true, FAttributeValue::kCreateAppend);
        }
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        archive.writeAttributes("Settings", *set);
        // Copies the bytes into a string of their own, because the stream is released when the
        // lambda returns.
        return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    }();
    return text;
}

IPtr<FMemoryStream> streamOver(const std::string& text)
{
    // The constructor takes a writable pointer, hence the const_cast on text that must stay
    // unchanged. The size has to fit into 32 bits, which a document of a few megabytes does.
    return IPtr<FMemoryStream>::adopt(new FMemoryStream(const_cast<char*>(text.data()), int32_t(text.size())));
}

class CountingParser : public FXmlParser
{
public:
    explicit CountingParser(FStream* stream) : FXmlParser(stream, true) {}
    int64_t elements = 0;

protected:
    bool startElement(const char*, const FXmlAttributeList& attributes, bool, FXmlScope*) override
    {
        // Counts an element and each of its attributes, so a tag with two attributes adds 3. The
        // Expat handler below counts the same way.
        elements += 1 + attributes.count();
        return true;
    }
};

double expatSeconds(const std::string& text)
{
    // The clock covers creating and freeing the parser as well as the parse, just as the other
    // benchmarks time the setup of their own readers.
    const auto start = std::chrono::steady_clock::now();
    XML_Parser parser = XML_ParserCreate("UTF-8");
    int64_t elements = 0;
    XML_SetUserData(parser, &elements);
    // Expat takes plain function pointers, so the lambda captures nothing and reaches the counter
    // through the user data.
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** attributes) {
        int64_t& count = *static_cast<int64_t*>(data);
        ++count;
        // Expat passes names and values alternately, ended by a null pointer; a step of 2 visits
        // each name once.
        for (const XML_Char** a = attributes; *a; a += 2)
            ++count;
    });
    // The final 1 tells Expat that this buffer is the whole document.
    XML_Parse(parser, text.data(), int(text.size()), 1);
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(elements);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportRatio(benchmark::State& state, double ownSeconds, double expat)
{
    // Compares the sums over all iterations: 30 ms against 20 ms gives 1.5. Without any Expat time
    // the counter is 0 instead of a division by zero.
    state.counters["vsExpat"] = expat > 0 ? ownSeconds / expat : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}

void BM_Expat(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(expatSeconds(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_XmlTokenizer(benchmark::State& state)
{
    const std::string& text = document();
    double own = 0;
    double expat = 0;
    for (auto _ : state) {
        // A separate clock is needed because the ratio wants the plain seconds of this part. It
        // stops before the locals are destroyed at the end of the loop body.
        const auto start = std::chrono::steady_clock::now();
        auto stream = streamOver(text);
        CountingParser parser(stream);
        FXmlScope scope;
        parser.parse(&scope);
        benchmark::DoNotOptimize(parser.elements);
        own += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Expat runs once per iteration, close in time to the own parse so that both meet similar
        // machine conditions, but with the timer paused to stay out of the reported time.
        state.PauseTiming();
        expat += expatSeconds(text);
        state.ResumeTiming();
    }
    reportRatio(state, own, expat);
}

void BM_XmlAttributeReader(benchmark::State& state)
{
    const std::string& text = document();
    double own = 0;
    double expat = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto stream = streamOver(text);
        // A fresh set per iteration keeps values from piling up across loads, and filling it
        // belongs to the measured work.
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kLoading);
        // The name has to match the one document() wrote the attributes under.
        benchmark::DoNotOptimize(archive.readAttributes("Settings", *set));
        own += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        expat += expatSeconds(text);
        state.ResumeTiming();
    }
    reportRatio(state, own, expat);
}

BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlAttributeReader)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
