// Benchmarks of the XML document tree loading real-looking documents, beside libxml2's
// xmlReadMemory on the same bytes: the counters "timeRatio" and "memoryRatio" are Vorn's load
// time and peak heap over libxml2's (below 1 is better), measured in the same run; "expatFloor"
// is Expat alone, with handlers that keep nothing, over libxml2: the part of the time ratio that
// lies in Expat, the parser the tree is built with.
#include "heapcounter.h"

#include "collect/fmemorystream.h"
#include "storage/fxmldocument.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace vorn {
namespace {

// Indented markup with attributes, comments, entities and multi-line text, as settings, skin and
// project files hold it; a little over the given size.
std::string makeDocument(size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Library version=\"2\">\n";
    for (int i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        text += "  <!-- take " + n + " -->\n"
                "  <Item id=\"" + n + "\" name=\"Loop &amp; Fill " + n + "\" rate=\"44100\" gain=\"-3.5\">\n"
                "    <Path>/media/audio/take_" + n + ".wav</Path>\n"
                "    <Tags><Tag>drums</Tag><Tag>120 bpm</Tag><Tag>Gr\xc3\xb6\xc3\x9f" "e</Tag></Tags>\n"
                "    <Note>first line of the note\n      second line &lt;with markup&gt;\n      third line</Note>\n"
                "  </Item>\n";
    }
    return text + "</Library>\n";
}

const std::string& document(int64_t megabytes)
{
    static const std::string small = makeDocument(2400 * 1024);
    static const std::string large = makeDocument(20 * 1024 * 1024);
    return megabytes > 10 ? large : small;
}

struct Measure
{
    double seconds = 0;
    int64_t peak = 0;
};

Measure loadWithVorn(const std::string& text)
{
    const int64_t start = heapcounter::gCounts.inUse;
    heapcounter::restart();
    const auto begin = std::chrono::steady_clock::now();
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(const_cast<char*>(text.data()), int32_t(text.size())));
    auto tree = IPtr<Xml::Document>::adopt(new Xml::Document);
    if (!tree->load(stream->getIBStream()))
        return {};
    const auto loaded = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(loaded - begin).count(), heapcounter::peakSince(start)};
}

Measure loadWithLibxml2(const std::string& text)
{
    const int64_t start = heapcounter::gCounts.inUse;
    heapcounter::restart();
    const auto begin = std::chrono::steady_clock::now();
    xmlDocPtr tree = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, XML_PARSE_NONET);
    const auto loaded = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(tree);
    Measure measure{std::chrono::duration<double>(loaded - begin).count(), heapcounter::peakSince(start)};
    xmlFreeDoc(tree);
    return measure;
}

double expatSeconds(const std::string& text)
{
    const auto begin = std::chrono::steady_clock::now();
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    XML_SetCommentHandler(parser, [](void*, const XML_Char*) {});
    const bool parsed = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(parsed);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_XmlDocumentLoad(benchmark::State& state)
{
    const std::string& text = document(state.range(0));
    xmlInitParser();
    double own = 0;
    double reference = 0;
    double expat = 0;
    int64_t ownPeak = 0;
    int64_t referencePeak = 0;
    for (auto _ : state) {
        const Measure vorn = loadWithVorn(text);
        state.PauseTiming();
        if (vorn.seconds == 0) {
            state.SkipWithError("the document did not load");
            break;
        }
        const Measure libxml2 = loadWithLibxml2(text);
        expat += expatSeconds(text);
        state.ResumeTiming();
        own += vorn.seconds;
        reference += libxml2.seconds;
        ownPeak = std::max(ownPeak, vorn.peak);
        referencePeak = std::max(referencePeak, libxml2.peak);
    }
    state.counters["timeRatio"] = reference > 0 ? own / reference : 0;
    state.counters["expatFloor"] = reference > 0 ? expat / reference : 0;
    state.counters["memoryRatio"] = referencePeak > 0 ? double(ownPeak) / double(referencePeak) : 0;
    state.counters["peakMiB"] = double(ownPeak) / (1024.0 * 1024.0);
    state.counters["libxml2PeakMiB"] = double(referencePeak) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_XmlDocumentLoad)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
