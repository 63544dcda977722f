// Benchmark of the XML parser over Expat on a large generated document, in bytes per second,
// beside a plain copy of the same bytes out of memory, and side by side with Expat driven
// directly with handlers that count the same things.
#include "collect/fmemorystream.h"
#include "collect/fxmlparser2.h"
#include "ratio.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// About 8 MB of nested elements with attributes, text and comments.
const std::string& largeDocument()
{
    // Generated once and shared by the three benchmarks, which makes their bytes per second
    // comparable.
    static const std::string document = [] {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Library>\n";
        // Each round adds five elements: Item, Path, Tags and two Tag. With the Library root that
        // makes 300,001 in the document.
        for (int i = 0; i < 60000; ++i) {
            text += "  <Item id=\"" + std::to_string(i) + "\" name=\"Sample &amp; Loop " + std::to_string(i)
                    + "\" rate=\"44100\">\n    <!-- take " + std::to_string(i % 7) + " -->\n"
                    + "    <Path>/media/audio/take_" + std::to_string(i) + ".wav</Path>\n"
                    + "    <Tags><Tag>drums</Tag><Tag>120 bpm</Tag></Tags>\n  </Item>\n";
        }
        return text + "</Library>\n";
    }();
    return document;
}

// Does the least a handler can do while still proving that events arrive, so the measured time is
// mostly the parser's.
class CountingHandler : public XmlHandler
{
public:
    void startElement(IXmlStreamParser*, const char*, const char**) override { ++elements; }
    // Adds up lengths instead of counting calls, because Expat may deliver one run of text in
    // several pieces. The line breaks and indentation between elements count too.
    void characterData(IXmlStreamParser*, const char*, int32_t length) override { textBytes += length; }
    int64_t elements = 0;
    int64_t textBytes = 0;
};

void BM_ExpatParser(benchmark::State& state)
{
    const std::string& document = largeDocument();
    // A writable copy for the stream's constructor, made before the loop so that copying stays out
    // of the timing.
    std::vector<char> bytes(document.begin(), document.end());
    for (auto _ : state) {
        // Stream, handler and parser are new in each iteration: the parse consumes the stream, and
        // the counts have to start at 0. The parser is declared last and so released first, while
        // its handler and stream still exist.
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
        IPtr<CountingHandler> handler = IPtr<CountingHandler>::adopt(new CountingHandler);
        IPtr<FXmlParser2> parser = IPtr<FXmlParser2>::adopt(new FXmlParser2(handler.get()));
        if (!parser->parseStream(stream->getIBStream()))
            state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(handler->elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ExpatParser)->Unit(benchmark::kMillisecond);

// The counts of the handler above, kept by Expat's own callbacks.
struct ExpatCounts
{
    int64_t elements = 0;
    int64_t textBytes = 0;
};

int64_t parseWithExpat(const std::vector<char>& bytes)
{
    ExpatCounts counts;
    XML_Parser parser = XML_ParserCreate(nullptr);
    // The callbacks below capture nothing and find the counts through this pointer, so counts has
    // to live until the parse is over.
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++static_cast<ExpatCounts*>(data)->elements; },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(
        parser, [](void* data, const XML_Char*, int length) { static_cast<ExpatCounts*>(data)->textBytes += length; });
    // Does nothing with the comments, but having a handler makes Expat deliver them.
    XML_SetCommentHandler(parser, [](void*, const XML_Char*) {});
    // The last argument marks the buffer as the complete document, so an unclosed element is
    // reported as an error.
    const bool parsed = XML_Parse(parser, bytes.data(), int(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // A failed parse gives -1, which no real count can equal, so a partial count is never mistaken
    // for a result.
    return parsed ? counts.elements : -1;
}

void BM_ParserAgainstExpat(benchmark::State& state)
{
    const std::string& document = largeDocument();
    std::vector<char> bytes(document.begin(), document.end());
    int64_t ownElements = 0;
    int64_t expatElements = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            // The setup is part of the measured work here, as parseWithExpat likewise creates and
            // frees its parser in each call.
            auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
            auto handler = IPtr<CountingHandler>::adopt(new CountingHandler);
            auto parser = IPtr<FXmlParser2>::adopt(new FXmlParser2(handler.get()));
            ownElements = parser->parseStream(stream->getIBStream()) ? handler->elements : -1;
        },
        [&] { expatElements = parseWithExpat(bytes); });
    // Both counts should be 300,001. The test for <= 0 is needed besides the comparison, since two
    // failed parses would both give -1 and look equal.
    if (ownElements <= 0 || ownElements != expatElements)
        state.SkipWithError("the parsers counted different elements");
}
BENCHMARK(BM_ParserAgainstExpat)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOfTheSameBytes(benchmark::State& state)
{
    const std::string& document = largeDocument();
    // Allocated ahead of the loop, so the timing holds the copy alone.
    std::vector<char> target(document.size());
    for (auto _ : state) {
        std::memcpy(target.data(), document.data(), document.size());
        // Together with ClobberMemory this makes the compiler treat the target as read, so it
        // cannot drop the copy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
