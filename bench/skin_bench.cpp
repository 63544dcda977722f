// Benchmarks of the skin reader: a description of many templates read from its XML text as a load
// reads it (parsed, checked, templates resolved) and read back from its compiled record, and one
// control with many attributes read the same two ways. Each runs beside a plain reader doing the
// same in the same run: Expat filling a tree whose elements keep their attributes in order with a
// std::unordered_map index by name (looked up as the check looks up the bitmap references), and
// the same tree read from length-prefixed records. The counters "ns" and "refNs" are the time of
// one read by each, "ratio" the skin reader's time over the plain reader's (above 1: the skin
// reader is slower). The compiled record is also read from a file, as a cached skin is at start-up,
// beside the plain record read from a file with stdio and then from memory, and written to a file
// as a loaded skin is cached, beside the plain record made in memory and written with stdio. And
// the description saved as XML, beside its bytes written with one fwrite to a temporary file that
// is synchronised and renamed over the target, as the save puts its file in place.
#include "plainsave.h"
#include "ratio.h"

#include "base/fstreamer.h"
#include "collect/fmemorystream.h"
#include "gui/skin/ucompiledskin.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uskinvalidator.h"
#include "storage/ffilestream.h"
#include "storage/ffilesystem.h"
#include "storage/fpath.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// A description of 200 templates, each a control of eight attributes holding buttons, texts and
// sliders as windows hold them: about 600 KB.
std::string makeDescription()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skin name=\"Bench\">\n  <templates>\n";
    for (int t = 0; t < 200; ++t) {
        const std::string n = std::to_string(t);
        text += "    <template name=\"Window" + n + "\" size=\"0,0,640,360\" title=\"Window " + n + "\">\n";
        text += "      <control class=\"Panel\" name=\"panel" + n
                + "\" size=\"0,0,640,360\" band=\"Band\" tooltip=\"Panel &amp; more\" color=\"#1E2A33\""
                  " style=\"border\" mode=\"fixed\">\n";
        for (int c = 0; c < 20; ++c) {
            const std::string k = std::to_string(c);
            const std::string place = "\" size=\"" + std::to_string(10 + c * 20) + ",28,90,20\"";
            text += "        <button name=\"button" + k + "\" title=\"Press " + k + place + "/>\n";
            text += "        <text name=\"text" + k + place + " style=\"border\"/>\n";
            text += "        <slider name=\"slider" + k + place + " style=\"horizontal\"/>\n";
        }
        text += "      </control>\n    </template>\n";
    }
    return text + "  </templates>\n</skin>\n";
}

// One template holding one control of the given number of attributes.
std::string makeWideControl(int64_t attributes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skin name=\"Bench\">\n  <templates>\n"
                       "    <template name=\"Wide\" size=\"0,0,640,360\">\n"
                       "      <control class=\"Panel\" name=\"wide\" size=\"0,0,640,360\"";
    for (int64_t i = 3; i < attributes; ++i)
        text += " option" + std::to_string(i) + "=\"value " + std::to_string(i) + "\"";
    return text + "/>\n    </template>\n  </templates>\n</skin>\n";
}

const std::string& descriptionText()
{
    static const std::string text = makeDescription();
    return text;
}

// ---- the skin reader ----

// The description parsed from the text, checked and with its templates resolved; null when any
// step fails.
IPtr<UIDescription> readSkinText(const std::string& text)
{
    UIDescriptionParser parser(text.data(), int32_t(text.size()));
    if (!parser.parseDescription())
        return IPtr<UIDescription>();
    IPtr<UIDescription> description = IPtr<UIDescription>::adopt(parser.takeDescription(false));
    UIDescription::LoadFailure failure;
    if (!description || !USkinValidator::check(*description, failure))
        return IPtr<UIDescription>();
    description->resolveTemplates();
    return description;
}

std::string compiledRecordOf(const std::string& text)
{
    IPtr<UIDescription> description = readSkinText(text);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    IBStreamer writer(stream->getIBStream());
    if (!description || !writeCompiledSkin(writer, *description))
        return std::string();
    return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
}

IPtr<UIDescription> readCompiledRecord(const std::string& record)
{
    auto stream = IPtr<FMemoryStream>::adopt(
        new FMemoryStream(const_cast<char*>(record.data()), int32_t(record.size())));
    IBStreamer reader(stream->getIBStream());
    return IPtr<UIDescription>::adopt(readCompiledSkin(reader, false, FPath(), nullptr));
}

// ---- the plain reader ----

struct PlainElement
{
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::unordered_map<std::string_view, size_t> index;
    std::vector<std::unique_ptr<PlainElement>> children;

    // Indexes the attributes by name, the first of a name winning.
    void makeIndex()
    {
        index.reserve(attributes.size());
        for (size_t i = 0; i < attributes.size(); ++i)
            index.emplace(attributes[i].first, i);
    }
};

struct PlainReader
{
    std::unique_ptr<PlainElement> root;
    std::vector<PlainElement*> open;
};

std::unique_ptr<PlainElement> readPlainText(const std::string& text)
{
    PlainReader state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& reader = *static_cast<PlainReader*>(data);
            auto element = std::make_unique<PlainElement>();
            element->tag = name;
            for (const XML_Char** a = attributes; *a; a += 2)
                element->attributes.emplace_back(a[0], a[1]);
            element->makeIndex();
            PlainElement* placed = element.get();
            if (reader.open.empty())
                reader.root = std::move(element);
            else
                reader.open.back()->children.push_back(std::move(element));
            reader.open.push_back(placed);
        },
        [](void* data, const XML_Char*) { static_cast<PlainReader*>(data)->open.pop_back(); });
    const bool parsed = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed ? std::move(state.root) : nullptr;
}

// The number of elements naming a bitmap, looked up through each element's index.
int64_t countBitmapReferences(const PlainElement& element)
{
    int64_t found = element.index.count("bitmap") > 0 ? 1 : 0;
    for (const auto& child : element.children)
        found += countBitmapReferences(*child);
    return found;
}

void putCount(std::string& out, size_t count)
{
    const auto value = uint32_t(count);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putText(std::string& out, const std::string& text)
{
    putCount(out, text.size());
    out += text;
}

void writePlainRecord(std::string& out, const PlainElement& element)
{
    putText(out, element.tag);
    putCount(out, element.attributes.size());
    for (const auto& [name, value] : element.attributes) {
        putText(out, name);
        putText(out, value);
    }
    putCount(out, element.children.size());
    for (const auto& child : element.children)
        writePlainRecord(out, *child);
}

struct RecordCursor
{
    const char* at;
    const char* end;

    bool count(uint32_t& value)
    {
        if (end - at < ptrdiff_t(sizeof value))
            return false;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return true;
    }

    bool text(std::string& value)
    {
        uint32_t length = 0;
        if (!count(length) || end - at < ptrdiff_t(length))
            return false;
        value.assign(at, length);
        at += length;
        return true;
    }
};

std::unique_ptr<PlainElement> readPlainRecord(RecordCursor& cursor)
{
    auto element = std::make_unique<PlainElement>();
    uint32_t attributes = 0;
    if (!cursor.text(element->tag) || !cursor.count(attributes))
        return nullptr;
    element->attributes.resize(attributes);
    for (auto& [name, value] : element->attributes) {
        if (!cursor.text(name) || !cursor.text(value))
            return nullptr;
    }
    element->makeIndex();
    uint32_t children = 0;
    if (!cursor.count(children))
        return nullptr;
    for (uint32_t i = 0; i < children; ++i) {
        std::unique_ptr<PlainElement> child = readPlainRecord(cursor);
        if (!child)
            return nullptr;
        element->children.push_back(std::move(child));
    }
    return element;
}

std::string plainRecordOf(const std::string& text)
{
    std::string record;
    if (std::unique_ptr<PlainElement> root = readPlainText(text))
        writePlainRecord(record, *root);
    return record;
}

// ---- the records in files ----

// A temporary file holding the bytes, removed with the holder.
struct TemporaryFile
{
    std::string path;

    explicit TemporaryFile(const std::string& bytes)
    {
        char name[] = "/tmp/skinbenchXXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        ::close(fd);
        path = name;
        if (!written)
            path.clear();
    }
    ~TemporaryFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

IPtr<UIDescription> readCompiledFile(const std::string& path)
{
    auto stream = IPtr<FFileStream>::adopt(new FFileStream(kStreamRead));
    stream->attach(::open(path.c_str(), O_RDONLY | O_CLOEXEC), nullptr, 0);
    if (!stream->isOpen())
        return IPtr<UIDescription>();
    return IPtr<UIDescription>::adopt(readCompiledSkinFrom(*stream, false, FPath(), nullptr));
}

// Writes the description's records to the file as the cache is written; false when the file
// cannot be opened or written.
bool writeCompiledFile(const std::string& path, UIDescription& description)
{
    auto stream = IPtr<FFileStream>::adopt(new FFileStream(kStreamWrite));
    stream->attach(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), nullptr, 0);
    return stream->isOpen() && writeCompiledSkinTo(*stream, description) && stream->isOk();
}

bool writePlainFile(const std::string& path, const PlainElement& root)
{
    std::string record;
    writePlainRecord(record, root);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    return std::fclose(file) == 0 && written;
}

std::unique_ptr<PlainElement> readPlainFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    std::string bytes;
    char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.append(block, got);
    std::fclose(file);
    RecordCursor cursor{bytes.data(), bytes.data() + bytes.size()};
    return readPlainRecord(cursor);
}

// ---- the benchmarks ----

void failUnless(benchmark::State& state, bool ok, const char* what)
{
    if (!ok)
        state.SkipWithError(what);
}

void compareTextReaders(benchmark::State& state, const std::string& text)
{
    failUnless(state, readSkinText(text) && readPlainText(text), "the text cannot be read");
    bench::compareSideBySide(
        state, 1, [&] { benchmark::DoNotOptimize(readSkinText(text).get()); },
        [&] {
            std::unique_ptr<PlainElement> root = readPlainText(text);
            benchmark::DoNotOptimize(root ? countBitmapReferences(*root) : 0);
        });
}

void compareRecordReaders(benchmark::State& state, const std::string& text)
{
    const std::string compiled = compiledRecordOf(text);
    const std::string plain = plainRecordOf(text);
    failUnless(state, readCompiledRecord(compiled) && !plain.empty(), "the records cannot be read");
    bench::compareSideBySide(
        state, 1, [&] { benchmark::DoNotOptimize(readCompiledRecord(compiled).get()); },
        [&] {
            RecordCursor cursor{plain.data(), plain.data() + plain.size()};
            benchmark::DoNotOptimize(readPlainRecord(cursor).get());
        });
}

void BM_SkinCompiledFile(benchmark::State& state)
{
    const TemporaryFile compiled(compiledRecordOf(descriptionText()));
    const TemporaryFile plain(plainRecordOf(descriptionText()));
    failUnless(state, readCompiledFile(compiled.path) && readPlainFile(plain.path), "the files cannot be read");
    bench::compareSideBySide(
        state, 1, [&] { benchmark::DoNotOptimize(readCompiledFile(compiled.path).get()); },
        [&] { benchmark::DoNotOptimize(readPlainFile(plain.path).get()); });
}

void BM_SkinCompiledFileWrite(benchmark::State& state)
{
    const TemporaryFile compiled(std::string{});
    const TemporaryFile plain(std::string{});
    IPtr<UIDescription> description = readSkinText(descriptionText());
    std::unique_ptr<PlainElement> root = readPlainText(descriptionText());
    failUnless(state,
               description && root && !compiled.path.empty() && !plain.path.empty()
                   && writeCompiledFile(compiled.path, *description) && writePlainFile(plain.path, *root),
               "the files cannot be written");
    bench::compareSideBySide(
        state, 1, [&] { benchmark::DoNotOptimize(writeCompiledFile(compiled.path, *description)); },
        [&] { benchmark::DoNotOptimize(writePlainFile(plain.path, *root)); });
}

void BM_SkinXmlSave(benchmark::State& state)
{
    const TemporaryFile saved(std::string{});
    IPtr<UIDescription> description = readSkinText(descriptionText());
    const FPath path(ConstString(saved.path.c_str()), kFile);
    failUnless(state, description && !saved.path.empty() && description->saveToFile(path), "the file cannot be saved");
    const std::string temporary = saved.path + ".tmp";
    const std::string plain = saved.path + ".plain";
    const std::string bytes = bench::fileBytes(saved.path);
    bench::compareSideBySide(
        state, 1, [&] { benchmark::DoNotOptimize(description->saveToFile(path)); },
        [&] { bench::saveWithOneWrite(bytes, temporary, plain); });
    state.counters["bytes"] = double(bytes.size());
    std::remove(plain.c_str());
}

void BM_SkinText(benchmark::State& state)
{
    compareTextReaders(state, descriptionText());
}

void BM_SkinCompiled(benchmark::State& state)
{
    compareRecordReaders(state, descriptionText());
}

void BM_WideControlText(benchmark::State& state)
{
    compareTextReaders(state, makeWideControl(state.range(0)));
}

void BM_WideControlCompiled(benchmark::State& state)
{
    compareRecordReaders(state, makeWideControl(state.range(0)));
}

BENCHMARK(BM_SkinText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinCompiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinCompiledFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinCompiledFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinXmlSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideControlText)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideControlCompiled)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn
