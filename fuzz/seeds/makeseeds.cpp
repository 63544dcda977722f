// Writes the seed corpus of the fuzz harnesses with the program's own writers:
// fuzz_seeds FOLDER puts each harness's seeds in FOLDER/NAME (the committed fuzz/corpus).
#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiomemorystream.h"
#include "audiofile/aifffilehandler.h"
#include "audiofile/wave64filehandler.h"
#include "audiofile/wavefilehandler.h"
#include "automation/mautomationnode.h"
#include "base/classfactory.h"
#include "fuzzclasses.h"
#include "base/fstreamer.h"
#include "devices/pport.h"
#include "devices/pportid.h"
#include "devices/pportmapping.h"
#include "engine/mdatanode.h"
#include "engine/meventarray.h"
#include "engine/mfoldertrack.h"
#include "marker/mmarkerevent.h"
#include "marker/pmarkerattributesettings.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackconnection.h"
#include "engine/mvirtualgroup.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/mmidisysex.h"
#include "midi/mmiditrack.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vsteqvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "collect/friffile.h"
#include "base/textconvert.h"
#include "collect/wildcard.h"
#include "collect/cmarray.h"
#include "collect/cmcompactarchive.h"
#include "collect/cmdate.h"
#include "collect/cmstring.h"
#include "collect/cmtime.h"
#include "collect/cmvariant.h"
#include "collect/datetext.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "storage/friffarchive.h"
#include "storage/fcompressionengine.h"
#include "gui/values/uformatedvalue.h"
#include "collect/fxmlattributearchive.h"
#include "collect/fnode.h"
#include "graphed/gtree.h"
#include "gui/graphics/ubitmapfilehandler.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/graphics/upolygon.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/gkeycommand.h"
#include "gui/shell/mseventhandler.h"
#include "gui/skin/ucompiledskin.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowlayout.h"
#include "gui/workspace/uwindowmanager.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "project/pappversion.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/ttime.h"
#include "project/parrange.h"
#include "project/pprojectfile.h"
#include "storage/cmobjectarchive.h"
#include "storage/fchunklist.h"
#include "storage/fcompressionstream.h"
#include "storage/fdefaultpool.h"
#include "storage/fpresetpool.h"
#include "collect/fmemorystream.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"
#include "storage/furl.h"
#include "storage/fxmldocument.h"
#include "storage/fxmlwriter.h"
#include "tempobeat/mtempotrackevent.h"

#include <sys/personality.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace vorn;

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

struct Seed
{
    std::string harness;
    std::string name;
    Bytes bytes;
};

// The seeds are written to their folder only once all are made, so that the folder's name
// takes no part in the memory layout that the addresses in the stored forms come from.
std::vector<Seed> gSeeds;
int gFailures = 0;

void save(const char* harness, const char* name, const Bytes& bytes)
{
    if (bytes.empty()) {
        std::fprintf(stderr, "no bytes for %s/%s\n", harness, name);
        ++gFailures;
        return;
    }
    gSeeds.push_back({harness, name, bytes});
}

void writeSeeds(const fs::path& top)
{
    for (const Seed& seed : gSeeds) {
        fs::create_directories(top / seed.harness);
        std::ofstream out(top / seed.harness / seed.name, std::ios::binary | std::ios::trunc);
        out.write(seed.bytes.data(), std::streamsize(seed.bytes.size()));
    }
}

Bytes bytesOf(FMemoryStream& stream)
{
    return Bytes(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

void characters(FXmlWriter& writer, const char* text) { writer.characters(text, int32_t(std::strlen(text))); }

IPtr<FMemoryStream> newStream() { return IPtr<FMemoryStream>::adopt(new FMemoryStream); }

// The tree in the binary form of attribute trees inside an object archive, as documents keep it;
// empty when it cannot be written.
Bytes insideObjectArchive(FAttributes& tree)
{
    IPtr<FMemoryStream> stream = newStream();
    CmObjectArchive objects(*stream, true);
    FAttributesBinaryArchive writer(*stream, FAttributesBinaryArchive::kInsideObjectArchive, &objects);
    return writer.writeAttributes(tree) ? bytesOf(*stream) : Bytes();
}

// A text in the harnesses' 16-bit form: each unit low byte first.
Bytes utf16(const String& text)
{
    String wide(text);
    wide.toWideString();
    Bytes bytes;
    for (const char16_t* unit = wide.text16(); unit && *unit; ++unit) {
        bytes.push_back(char(*unit & 0xFF));
        bytes.push_back(char(*unit >> 8));
    }
    return bytes;
}

Bytes utf16(const char16_t* text) { return utf16(String(text)); }

// The XML of a small element tree with attributes, entities, text and a comment.
Bytes writtenXml()
{
    IPtr<FMemoryStream> stream = newStream();
    auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(stream));
    const char* const names[] = {"name", "size"};
    const char* const values[] = {"a <b> & \"c\"", "1,2,3,4"};
    writer->startElement("document", 0, nullptr, nullptr, false);
    writer->startElement("item", 2, names, values, true);
    writer->startElement("group", 1, names + 1, values + 1, false);
    characters(*writer, "text & more <text>");
    writer->writeLine("<!-- a comment -->", writer->getDepth());
    writer->endElement("group");
    writer->endElement("document");
    return bytesOf(*stream);
}

void xmlSeeds()
{
    const Bytes xml = writtenXml();
    for (const char option : {'\x00', '\x01', '\x19', '\x83'})
        save("xmlparser", option == 0 ? "written" : option == 1 ? "written-comments" : option == 0x19 ? "written-flat"
                                                                                                    : "written-bytewise",
             Bytes(1, option) + xml);
    for (const char encoding : {'\x00', '\x01', '\x02'})
        save("xmlparser2", encoding == 0 ? "written" : encoding == 1 ? "written-utf8" : "written-latin1",
             Bytes(1, encoding) + xml);
    // What the writer does not write: a document type, an instruction, single quotes, character
    // references (also one per byte of a UTF-8 text), CDATA sections, raw UTF-8, deep nesting.
    const Bytes features = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE vorn>
<?vorn-instruction data?>
<!-- before the root -->
<root a='single' b="double &quot;q&quot;" c="&#x41;&#66;&#xc3;&#xa4;">
  <empty/>
  <text>caf&#xE9; &amp; &lt;tag&gt; &apos;x&apos;</text>
  <data><![CDATA[<not a tag> & raw]]></data>
  <nested><deeper x="1" y = "2"><deepest/></deeper></nested>
  <unicode>Gr)" "\xC3\xBC\xC3\x9F" R"(e</unicode>
</root>
)";
    save("xmlparser", "features", Bytes(1, '\0') + features);
    save("xmlparser", "features-bytewise", Bytes(1, '\x81') + features);
    save("xmlparser2", "features", Bytes(1, '\0') + features);
    save("xmldocument", "features", features);

    auto root = IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("root"), nullptr));
    auto child = IPtr<Xml::Element>::adopt(new Xml::Element(ConstString("child"), root));
    child->addAttribute(IPtr<Xml::Attribute>::adopt(new Xml::Attribute(ConstString("key"), ConstString("v & <w>"))));
    child->addChild(IPtr<Xml::ElementData>::adopt(Xml::ElementData::make("caf\xC3\xA9 text", 10)));
    root->addChild(child);
    root->addChild(IPtr<Xml::Comment>::adopt(new Xml::Comment(ConstString(" note "))));
    auto document = IPtr<Xml::Document>::adopt(new Xml::Document(root));
    for (const bool pretty : {false, true}) {
        IPtr<FMemoryStream> stream = newStream();
        document->save(stream->getIBStream(), pretty);
        save("xmldocument", pretty ? "saved-pretty" : "saved", bytesOf(*stream));
    }
}

// A set with every kind of value, a nested set and objects.
IPtr<FAttributes> sampleSet()
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setInt("count", 42);
    set->setFloat("gain", -3.5);
    set->setString8("name", "Main & <Mix>", true);
    set->setString16("title", u"Caf\u00E9 \u266B", true);
    const uint8_t blob[] = {0, 1, 2, 0xFE, 0xFF};
    set->setBinary("blob", blob, sizeof blob, true);
    set->addInt("list", 1);
    set->addInt("list", 2);
    set->addString8("words", "one");
    set->addString8("words", "two");
    FAttributes* inner = new FAttributes;
    inner->setInt("depth", 1);
    inner->setObject("date", new CmDate(14, 3, 2024), true);
    set->addSubAttributes("inner", inner);
    // No password: it is stored protected under a fresh nonce, which would change every run.
    set->setObject("url", new FUrl("http", "example.org", 8080, u"a b/c.txt", u"user", nullptr), true);
    set->setObject("filter", new CmRegularExpression(u"*.wav", false), true);
    return set;
}

void attributeSeeds()
{
    IPtr<FAttributes> set = sampleSet();
    {
        IPtr<FMemoryStream> stream = newStream();
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        archive.writeAttributes("Settings", *set);
        save("xmlattributes", "attribute-document", bytesOf(*stream));
    }
    {
        IPtr<FMemoryStream> stream = newStream();
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        auto date = IPtr<CmDate>::adopt(new CmDate(1, 1, 2000));
        archive.addRootReference("Main", date);
        archive.addRootObject("Inline", set);
        archive.writeRootObjects("Settings");
        save("xmlattributes", "root-objects", bytesOf(*stream));
    }
    {
        IPtr<FMemoryStream> stream = newStream();
        FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
        archive.writeAttributes(*set);
        save("binaryattributes", "standalone", bytesOf(*stream));
    }
}

// Objects of several classes, one of them twice so that the second record refers back.
template <typename Archive> Bytes archivedObjects(Archive& archive, FMemoryStream& stream)
{
    auto shared = IPtr<CmString>::adopt(new CmString("shared text"));
    auto array = IPtr<CmArray>::adopt(new CmArray);
    array->setOwnership(CmContainer::kTakesOver);
    array->add(new CmString("first"));
    array->add(new CmString(u"second \u00E9"));
    array->add(new CmDate(29, 2, 2024));
    archive.writeObject(array);
    archive.writeObject(shared);
    archive.writeObject(shared);
    auto url = IPtr<FUrl>::adopt(new FUrl("https", "example.org", 443, u"dir/file.xml", nullptr, nullptr));
    archive.writeObject(url);
    auto filter = IPtr<CmRegularExpression>::adopt(new CmRegularExpression(u"take?\\*", true));
    archive.writeObject(filter);
    auto time = IPtr<CmTime>::adopt(new CmTime(86400u * 365u));
    archive.writeObject(time);
    auto variant = IPtr<CmVariant>::adopt(new CmVariant(int32_t(-7)));
    archive.writeObject(variant);
    archive.writeObject(nullptr);
    IPtr<FMemoryStream> memory = newStream();
    memory->writeRaw("payload", 7);
    archive.writeObject(memory);
    return bytesOf(stream);
}

void archiveSeeds()
{
    {
        IPtr<FMemoryStream> stream = newStream();
        CmObjectArchive archive(*stream, true);
        save("objectarchive", "objects", archivedObjects(archive, *stream));
    }
    {
        IPtr<FMemoryStream> stream = newStream();
        CmCompactObjectArchive archive(*stream, CmStreamContext::kWriting);
        save("compactarchive", "objects", archivedObjects(archive, *stream));
    }
    {
        // Attributes inside an object archive, as documents keep them.
        save("binaryattributes", "inside-object-archive", insideObjectArchive(*sampleSet()));
    }
}

// Old object records, which the binary attribute form reads inside an object archive, can hold
// one set under several names and a set inside itself: the seeds write such records by hand, as
// no writer of the program makes them. Positions count from the stream's start, as the archive's.
class OldRecords
{
public:
    OldRecords() : stream_(newStream()), archive_(*stream_, true), out_(archive_.getStreamer()) {}

    FStreamer& out() { return out_; }
    int64_t position() { return stream_->tell(); }
    Bytes bytes() { return bytesOf(*stream_); }

    // An attribute's name and the tags of an object value held as an old object record.
    void oldObject(const char* name, bool list = false)
    {
        writeArchivedString(out_, ConstString(name));
        out_.writeInt16u(FAttributeValue::kObject);
        out_.writeInt16(list ? 1 : 8);
    }
    // The class part and the size field of a new set record; answers the size field's place,
    // which back-references name.
    int64_t openSet()
    {
        archive_.writeClass(&FAttributes::metaClass);
        const int64_t sizeField = position();
        out_.writeInt32(0);
        return sizeField;
    }
    void closeSet(int64_t sizeField)
    {
        const int64_t end = position();
        stream_->seek(sizeField, FStreamer::kSeekSet);
        out_.writeInt32(int32_t(end - sizeField - 4));
        stream_->seek(end, FStreamer::kSeekSet);
    }
    void backReference(int64_t sizeField) { out_.writeInt32(int32_t(sizeField)); }
    void integer(const char* name, int64_t value)
    {
        writeArchivedString(out_, ConstString(name));
        out_.writeInt16u(FAttributeValue::kInteger);
        out_.writeInt64(value);
    }

private:
    IPtr<FMemoryStream> stream_;
    CmObjectArchive archive_;
    FStreamer& out_;
};

// A set holding the set below under two names, level by level, held twice by the top set: each
// level doubles the paths through the tree. At the bottom a set of one number.
Bytes sharedLevels(int levels, bool asList, bool asRecord = false)
{
    OldRecords records;
    // As a record of its own the top set is an object of the archive.
    const int64_t top = asRecord ? records.openSet() : -1;
    records.out().writeInt32(asList ? 1 : 2);
    int64_t below = -1;
    const std::function<void(int)> level = [&](int left) {
        const int64_t sizeField = records.openSet();
        if (left == 0) {
            records.out().writeInt32(1);
            records.integer("value", 7);
        } else {
            records.out().writeInt32(2);
            records.oldObject("left");
            level(left - 1);
            records.oldObject("right");
            records.backReference(below);
        }
        records.closeSet(sizeField);
        below = sizeField;
    };
    if (asList) {
        records.oldObject("sets", true);
        records.out().writeInt32(2);
        level(levels);
        records.backReference(below);
    } else {
        records.oldObject("first");
        level(levels);
        records.oldObject("second");
        records.backReference(below);
    }
    if (asRecord)
        records.closeSet(top);
    return records.bytes();
}

// As sharedLevels, but each set holds the set below twice in a list of old objects.
Bytes sharedListLevels(int levels)
{
    OldRecords records;
    int64_t below = -1;
    const std::function<void(int)> level = [&](int left) {
        records.out().writeInt32(1);
        if (left < 0) {
            records.integer("value", 7);
            return;
        }
        records.oldObject("sets", true);
        records.out().writeInt32(2);
        const int64_t sizeField = records.openSet();
        level(left - 1);
        records.closeSet(sizeField);
        records.backReference(sizeField);
        below = sizeField;
    };
    level(levels);
    return records.bytes();
}

// A set whose record holds a back-reference to itself, beside a number, as a value or as the
// one entry of a list of old objects.
Bytes selfHoldingSet(bool asList)
{
    OldRecords records;
    records.out().writeInt32(1);
    records.oldObject("outer");
    const int64_t sizeField = records.openSet();
    records.out().writeInt32(2);
    records.integer("value", 1);
    records.oldObject("self", asList);
    if (asList)
        records.out().writeInt32(1);
    records.backReference(sizeField);
    records.closeSet(sizeField);
    return records.bytes();
}

void sharedSetSeeds()
{
    save("binaryattributes", "shared-sets", sharedLevels(3, false));
    save("binaryattributes", "shared-sets-deep", sharedLevels(14, false));
    save("binaryattributes", "shared-sets-in-list", sharedLevels(4, true));
    save("binaryattributes", "self-holding-set", selfHoldingSet(false));
    save("binaryattributes", "self-holding-set-in-list", selfHoldingSet(true));
    save("binaryattributes", "shared-lists", sharedListLevels(4));
    save("objectarchive", "shared-sets", sharedLevels(3, false, true));
    save("objectarchive", "shared-sets-deep", sharedLevels(14, false, true));
}

// Tree entry records as the class-records harness reads them (class index, versions older,
// data), by hand: an object of negative size, a child of negative size, a child list of
// negative size in the oldest form, and a child that refers back to the entry itself.
void treeEntrySeeds()
{
    size_t index = 0;
    while (index < fuzz::kRecordClassCount && std::strcmp(fuzz::kRecordClasses[index], "GTreeEntry") != 0)
        ++index;
    if (index == fuzz::kRecordClassCount) {
        std::fprintf(stderr, "no tree entry in the class-records list\n");
        ++gFailures;
        return;
    }
    // The harness writes the class part first: the entry's own size field comes right behind it.
    IPtr<FMemoryStream> head = newStream();
    CmObjectArchive headWriter(*head, true);
    headWriter.writeClass(&GTreeEntry::metaClass);
    const int32_t ownSizeField = int32_t(head->tell());
    constexpr int32_t kNegativeClassReference = int32_t(0x80000004u);
    struct Case
    {
        const char* name;
        char older;
        std::function<void(FStreamer&)> data;
    };
    const auto tail = [](FStreamer& out) {
        writeArchivedString(out, ConstString("entry"));
        out.writeInt32(5);
    };
    const Case cases[] = {
        {"tree-entry-negative-object", 0,
         [&](FStreamer& out) {
             out.writeInt32(kNegativeClassReference);
             out.writeInt32(-1);
             out.writeInt16(0);
             out.writeInt32(0);
             tail(out);
         }},
        {"tree-entry-negative-child", 0,
         [&](FStreamer& out) {
             out.writeInt32(0);
             out.writeInt16(0);
             out.writeInt32(2);
             out.writeInt32(kNegativeClassReference);
             out.writeInt32(-8);
             tail(out);
         }},
        {"tree-entry-negative-child-list", 2,
         [&](FStreamer& out) {
             out.writeInt32(0);
             out.writeInt16(0);
             out.writeInt32(kNegativeClassReference);
             out.writeInt32(-8);
             tail(out);
         }},
        {"tree-entry-holding-itself", 0,
         [&](FStreamer& out) {
             out.writeInt32(0);
             out.writeInt16(0);
             out.writeInt32(1);
             out.writeInt32(ownSizeField);
             tail(out);
         }},
    };
    for (const Case& c : cases) {
        IPtr<FMemoryStream> stream = newStream();
        CmObjectArchive writer(*stream, true);
        c.data(writer.getStreamer());
        save("classrecords", c.name, Bytes{char(index), c.older} + bytesOf(*stream));
    }
}

constexpr int32_t fourCc(const char (&id)[5]) { return id[0] << 24 | id[1] << 16 | id[2] << 8 | id[3]; }

void riffSeeds()
{
    for (const int16_t order : {FStreamer::kBigEndian, FStreamer::kLittleEndian}) {
        IPtr<FMemoryStream> stream = newStream();
        stream->setByteOrder(order);
        FRiffFile chunker(*stream);
        chunker.beginForm(fourCc("WAVE"));
        chunker.beginChunk(fourCc("fmt "));
        stream->writeInt32(44100);
        stream->writeInt32(2);
        chunker.endChunk();
        chunker.beginList(fourCc("LIST"), fourCc("INFO"));
        chunker.beginChunk(fourCc("INAM"));
        stream->writeRaw("Take 1", 6);
        chunker.endChunk();
        chunker.endList();
        chunker.beginChunk(fourCc("data"));
        stream->writeRaw("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
        chunker.endChunk();
        chunker.endForm();
        save("riff", order == FStreamer::kBigEndian ? "big-endian" : "little-endian", bytesOf(*stream));
    }
}

// Two named objects in the object archive kept in RIFF chunks.
void riffArchiveSeeds()
{
    IPtr<FMemoryStream> stream = newStream();
    FRiffArchive archive(*stream);
    auto first = IPtr<CmString>::adopt(new CmString("Arrangement"));
    auto second = IPtr<CmDate>::adopt(new CmDate);
    archive.addObject(ConstString("Arrangement1"), first.get());
    archive.addObject(ConstString("Metadata"), second.get());
    archive.writeArchive(FRiffArchive::kProjectForm);
    save("riffarchive", "two-objects", bytesOf(*stream));
}

void chunkListSeeds()
{
    for (const bool bigEndian : {false, true}) {
        IPtr<FMemoryStream> file = newStream();
        const WaveChunkID freeWave("FREE");
        const AiffChunkID freeAiff("FREE");
        const WaveChunkID junkWave("JUNK");
        const AiffChunkID junkAiff("JUNK");
        const WaveChunkID dataWave("data");
        const AiffChunkID dataAiff("SSND");
        const IChunkHeader& freeId = bigEndian ? static_cast<const IChunkHeader&>(freeAiff) : freeWave;
        const IChunkHeader& junk = bigEndian ? static_cast<const IChunkHeader&>(junkAiff) : junkWave;
        const IChunkHeader& payload = bigEndian ? static_cast<const IChunkHeader&>(dataAiff) : dataWave;
        ChunkList list(freeId, 2);
        IPtr<FMemoryStream> first = newStream();
        first->writeRaw("odd", 3);
        list.writeChunk(*file, junk, *first);
        IPtr<FMemoryStream> second = newStream();
        second->writeRaw("sample data 0123456789", 22);
        list.writeChunk(*file, payload, *second);
        list.writeChunk(*file, junk, *first);
        list.freeChunks(*file, junk);
        // The harness's first byte: alignment 2, the byte order of the sizes.
        save("chunklist", bigEndian ? "big-endian" : "little-endian", Bytes(1, char(bigEndian ? 0x09 : 0x01)) + bytesOf(*file));
    }
}

void resourceArchiveSeeds()
{
    ZLib::registerZLibEngine();
    const fs::path folder = fs::temp_directory_path() / "vorn-fuzz-seeds";
    fs::remove_all(folder);
    fs::create_directories(folder / "source" / "Sounds");
    std::ofstream(folder / "source" / "skin.xml") << "<skin><templates/></skin>";
    std::ofstream(folder / "source" / "Sounds" / "click.txt") << std::string(300, 'c') << "click";
    std::ofstream(folder / "source" / "readme") << "resource archive seed";
    const struct
    {
        const char* name;
        int32_t flags;
    } kinds[] = {{"plain", FResourceArchive::kRecursive},
                 {"compressed", FResourceArchive::kRecursive | FResourceArchive::kCompress}};
    for (const auto& kind : kinds) {
        String source;
        source.assignUtf8((folder / "source").c_str());
        String target;
        target.assignUtf8((folder / (std::string(kind.name) + ".trf")).c_str());
        auto sourcePath = IPtr<FNPath>::adopt(new FNPath(source, kFolder));
        auto targetPath = IPtr<FNPath>::adopt(new FNPath(target, kFile));
        auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(targetPath));
        archive->createFromFolder(sourcePath, kind.flags, nullptr, nullptr);
        archive->close();
        std::ifstream in(folder / (std::string(kind.name) + ".trf"), std::ios::binary);
        save("resourcearchive", kind.name, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    fs::remove_all(folder);
}

void compressionSeeds()
{
    ZLib::registerZLibEngine();
    auto engine = IPtr<FCompressionEngine>::adopt(new ZLib::ZLibEngine);
    const struct
    {
        const char* name;
        Bytes content;
    } texts[] = {{"text", "compressed streams carry resource archive entries; " + std::string(200, 'z')},
                 {"short", "a"}};
    for (const auto& text : texts) {
        IPtr<FMemoryStream> source = newStream();
        source->writeRaw(text.content.data(), int64_t(text.content.size()));
        source->rewind();
        IPtr<FMemoryStream> target = newStream();
        FCompressionStream::compress(*source, *target, engine, 0.5f, nullptr);
        // The harness's first two bytes: the block size and the claimed size.
        save("compression", text.name, Bytes("\x03\x08", 2) + bytesOf(*target));
    }
}

void textSeeds()
{
    const FUrl urls[] = {FUrl("http", "example.org", 8080, u"a b/c%.txt", u"user", u"p@ss"),
                         FUrl("file", "", 0, u"/home/user/Sounds/take 1.wav", nullptr, nullptr),
                         FUrl("https", "127.0.0.1", 0, u"", nullptr, nullptr)};
    const char* const urlNames[] = {"http", "file", "https"};
    for (size_t i = 0; i < 3; ++i) {
        String full;
        urls[i].getFullPath(full);
        save("url", urlNames[i], utf16(full));
    }

    const char16_t* const patterns[] = {u"*.wav", u"Take ?\\*", u"**plain"};
    const char16_t* const matched[] = {u"drums.wav", u"Take 1*", u"**plain"};
    const char* const patternNames[] = {"star", "escape", "plain"};
    for (size_t i = 0; i < 3; ++i)
        save("wildcard", patternNames[i], utf16(patterns[i]) + Bytes(2, '\0') + utf16(matched[i]));

    save("variantexpression", "arithmetic", "(1 + 2) * 3 >= 9 && \"a b\" =~ \"A*\"");
    save("variantexpression", "division", "10 / 4 - 7 % 3");
    save("variantexpression", "concatenation", "\"x\" . 2.5 != 0");

    save("viewexpression", "geometry", "label.right + 4, self.top, label.width / 2, 20");
    save("viewexpression", "numbers", "1,2,3*4,5-6");

    String text;
    formatDateText(text, 14, 3, 2024, DateTextStyle::kShort);
    save("datetext", "short-date", utf16(text));
    formatDateText(text, 29, 2, 2000, DateTextStyle::kLong);
    save("datetext", "long-date", utf16(text));
    String time;
    formatTimeText(time, 14, 5, 9, true);
    save("datetext", "time", utf16(time));
    String both(text);
    both.append16(u" ");
    both.append(time);
    save("datetext", "date-and-time", utf16(both));

    const struct
    {
        const char* name;
        int64_t value;
        int32_t kind;
    } quantities[] = {{"sample-rate", 44100, UFormatedValue::kSampleRate}, {"channels", 2, UFormatedValue::kChannels},
                      {"bit-depth", 24, UFormatedValue::kBitDepth},      {"bit-rate", 320000, UFormatedValue::kBitRate},
                      {"size", 1536000, UFormatedValue::kSize},          {"duration", 3725, UFormatedValue::kDuration},
                      {"hexadecimal", 0xBEEF, UFormatedValue::kHexadecimal}};
    for (const auto& quantity : quantities) {
        String formatted;
        UFormatedValue::formatValue(formatted, quantity.value, quantity.kind);
        save("numbertext", quantity.name, utf16(formatted));
    }
    String real;
    UFormatedValue::formatDouble(real, -12.375, 3);
    save("numbertext", "decimal", utf16(real));
}

// A BMP file made by hand: the file header, an info header of infoSize bytes (12 is the old
// core form), the colour table (3 bytes an entry in the core form, else 4) and the pixel bytes.
Bytes bmpFile(int32_t infoSize, int32_t width, int32_t height, int32_t bits, int32_t compression,
              const std::vector<uint32_t>& colors, const Bytes& pixels)
{
    Bytes info;
    auto put = [](Bytes& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(char(value >> (8 * i)));
    };
    const int entrySize = infoSize == 12 ? 3 : 4;
    put(info, uint32_t(infoSize), 4);
    if (infoSize == 12) {
        put(info, uint32_t(width), 2);
        put(info, uint32_t(height), 2);
        put(info, 1, 2);
        put(info, uint32_t(bits), 2);
    } else {
        put(info, uint32_t(width), 4);
        put(info, uint32_t(height), 4);
        put(info, 1, 2);
        put(info, uint32_t(bits), 2);
        put(info, uint32_t(compression), 4);
        put(info, uint32_t(pixels.size()), 4);
        put(info, 2835, 4);
        put(info, 2835, 4);
        put(info, uint32_t(colors.size()), 4);
        put(info, 0, 4);
        info.resize(size_t(infoSize), '\0');
    }
    for (uint32_t color : colors)
        put(info, color, entrySize);
    Bytes file = "BM";
    put(file, uint32_t(14 + info.size() + pixels.size()), 4);
    put(file, 0, 4);
    put(file, uint32_t(14 + info.size()), 4);
    return file + info + pixels;
}

// BMP forms the writer does not make: the core header, 1-, 4-, 8- and 16-bit rows, a top-down
// image, both run-length forms (refused by the reader), the 64-byte header with an alpha channel.
void bmpFormSeeds()
{
    const std::vector<uint32_t> four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<uint32_t> sixteen;
    for (uint32_t i = 0; i < 16; ++i)
        sixteen.push_back(i * 0x111111u);
    save("imagebmp", "core-4bit", bmpFile(12, 5, 2, 4, 0, sixteen, Bytes("\x01\x23\x40\0\x56\x78\x90\0", 8)));
    save("imagebmp", "indexed-1bit", bmpFile(40, 10, 2, 1, 0, {0x000000, 0xFFFFFF}, Bytes("\xA5\x40\0\0\x5A\x80\0\0", 8)));
    save("imagebmp", "indexed-8bit-top-down",
         bmpFile(40, 3, -2, 8, 0, four, Bytes("\x00\x01\x02\0\x03\x02\x01\0", 8)));
    save("imagebmp", "rgb-16bit", bmpFile(40, 2, 2, 16, 0, {}, Bytes("\x1F\x00\xE0\x03\x00\x7C\xFF\x7F", 8)));
    save("imagebmp", "rle8",
         bmpFile(40, 6, 3, 8, 1, four, Bytes("\x02\x01\x00\x03\x02\x03\x01\x00\x00\x00\x00\x02\x01\x00\x02\x03\x00\x01", 18)));
    save("imagebmp", "rle4",
         bmpFile(40, 6, 3, 4, 2, sixteen, Bytes("\x04\x12\x00\x03\x34\x50\x00\x00\x00\x02\x02\x01\x03\x67\x00\x01", 16)));
    Bytes alpha;
    for (uint32_t pixel : {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0x40404040u}) {
        for (int i = 0; i < 4; ++i)
            alpha.push_back(char(pixel >> (8 * i)));
    }
    save("imagebmp", "info64-alpha", bmpFile(64, 2, 2, 32, 0, {}, alpha));
}

void imageSeeds()
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(8, 6), 32));
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x)
            bitmap->setPixel(Point(x, y), 0xFF000000u | uint32_t(x * 32) << 16 | uint32_t(y * 40) << 8 | 0x80u);
    }
    const struct
    {
        const char* harness;
        const FFileType& type;
    } codecs[] = {{"imagepng", pngImageType()}, {"imagejpeg", jpegImageType()}, {"imagegif", gifImageType()},
                  {"imagetiff", tiffImageType()}};
    for (const auto& codec : codecs) {
        auto filter = IPtr<UImageFilter>::adopt(newCodecFilter(codec.type));
        IPtr<FMemoryStream> stream = newStream();
        if (filter)
            filter->exportBitmap(*bitmap, *stream, 0);
        save(codec.harness, "gradient", bytesOf(*stream));
    }
    auto bmp = IPtr<UBitmapFileHandler>::adopt(new UBitmapFileHandler);
    IPtr<FMemoryStream> bmpStream = newStream();
    bmp->exportBitmap(*bitmap, *bmpStream, 0);
    save("imagebmp", "gradient", bytesOf(*bmpStream));
    bmpFormSeeds();
}

// A Windows cursor file: the directory and one 32 x 32 monochrome image (header, palette, the
// XOR and the AND plane).
void cursorSeeds()
{
    IPtr<FMemoryStream> stream = newStream();
    stream->setByteOrder(FStreamer::kLittleEndian);
    stream->writeInt16(0);
    stream->writeInt16(2);
    stream->writeInt16(1);
    const uint8_t entry[] = {32, 32, 2, 0};
    stream->writeRaw(entry, 4);
    stream->writeInt16(5);
    stream->writeInt16(6);
    stream->writeInt32(48 + 256);
    stream->writeInt32(6 + 16);
    stream->writeInt32(40);
    stream->writeInt32(32);
    stream->writeInt32(64);
    stream->writeInt16(1);
    stream->writeInt16(1);
    for (int32_t i = 0; i < 6; ++i)
        stream->writeInt32(0);
    stream->writeInt32(0);
    stream->writeInt32(0x00FFFFFF);
    for (int32_t row = 0; row < 32; ++row)
        stream->writeInt32(row % 2 ? 0x0F0F0F0F : 0x00FF00FF);
    for (int32_t row = 0; row < 32; ++row)
        stream->writeInt32(int32_t(0xF0F0F0F0u));
    save("cursorfile", "monochrome", bytesOf(*stream));
}

// Translation files in the UTF-8 form, written by the XML writer, and in the 8-bit form.
void translationSeeds()
{
    IPtr<FMemoryStream> stream = newStream();
    stream->writeRaw("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", 43);
    auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(stream));
    const char* const key[] = {"key"};
    const char* const stringKey[] = {"Key"};
    const char* const us[] = {"us"};
    const char* const de[] = {"de"};
    const char* const copy[] = {"Copy{{Noun}}"};
    const char* const line[] = {"Line\\nBreak"};
    writer->startElement("Translation", 0, nullptr, nullptr, false);
    writer->startElement("LanguageTable", 0, nullptr, nullptr, false);
    writer->startElement("language", 1, key, us, false);
    characters(*writer, "American English");
    writer->endElement("language");
    writer->startElement("language", 1, key, de, false);
    characters(*writer, "German");
    writer->endElement("language");
    writer->endElement("LanguageTable");
    writer->startElement("StringTable", 0, nullptr, nullptr, false);
    writer->startElement("String", 1, stringKey, copy, false);
    writer->startElement("us", 0, nullptr, nullptr, false);
    characters(*writer, "Copy");
    writer->endElement("us");
    writer->startElement("de", 0, nullptr, nullptr, false);
    characters(*writer, "Kopie");
    writer->endElement("de");
    writer->endElement("String");
    writer->startElement("String", 1, stringKey, line, false);
    writer->startElement("de", 0, nullptr, nullptr, false);
    // Written as it stands: the writer would escape the character above ASCII, and the reader
    // is to meet it raw (and in the 8-bit form below as one Windows-1252 byte).
    writer->writeLine("Zeile\\nUmbruch &amp; \xC3\x84nderung", writer->getDepth());
    writer->endElement("de");
    writer->endElement("String");
    writer->endElement("StringTable");
    writer->endElement("Translation");
    const Bytes utf8 = bytesOf(*stream);
    save("translation", "utf8", utf8);
    // The 8-bit form: the same document without mark and declaration, in Windows-1252.
    Bytes plain = utf8.substr(43);
    const size_t umlaut = plain.find("\xC3\x84");
    if (umlaut != Bytes::npos)
        plain.replace(umlaut, 2, "\xC4");
    save("translation", "8-bit", plain);
}

// A skin description read and written back by the description's own writer.
void saveCompiledSkin(UIDescription& description, const char* name)
{
    IPtr<FMemoryStream> compiled = newStream();
    if (!writeCompiledSkin(*compiled, description)) {
        std::fprintf(stderr, "the skin %s does not compile\n", name);
        ++gFailures;
        return;
    }
    save("compiledskin", name, bytesOf(*compiled));
}

// The skin the program starts with, as the file it reads and in its compiled form: every element
// kind the program's own windows use.
void programSkinSeeds()
{
    std::ifstream in(fs::path(VORN_SKIN_PACK_PATH) / "skin.xml", std::ios::binary);
    const Bytes skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UIDescriptionParser parser(skin.data(), int32_t(skin.size()));
    if (skin.empty() || !parser.parseDescription()) {
        std::fprintf(stderr, "the program's skin cannot be read\n");
        ++gFailures;
        return;
    }
    save("skin", "program-skin", skin);
    auto description = IPtr<UIDescription>::adopt(parser.takeDescription(false));
    saveCompiledSkin(*description, "program-skin");
}

void skinSeeds()
{
    const char* const skin = R"(<skin>
<resources>
  <bitmap name="knob" url="knob.png" frames="8"/>
</resources>
<scheme>
  <color name="Back" value="#203040"/>
</scheme>
<templates>
  <template name="Main" size="0,0,300,200" style="dialogstyle|sizable">
    <view name="plain" size="10,10,50,20" attach="left|right" tip="Hello"/>
    <view name="beside" size="plain.right + 4, plain.top, 40, plain.height"/>
    <variant condition="wide">
      <view name="wideOnly" size="0,0,5,5"/>
    </variant>
    <view name="Panel" size="0,60,100,40"/>
  </template>
  <template name="Panel" size="0,0,100,40">
    <view name="inner" size="1,1,98,38"/>
  </template>
</templates>
</skin>)";
    UIDescriptionParser parser(skin, int32_t(std::char_traits<char>::length(skin)));
    if (!parser.parseDescription()) {
        std::fprintf(stderr, "the sample skin does not parse\n");
        ++gFailures;
        return;
    }
    auto description = IPtr<UIDescription>::adopt(parser.takeDescription(false));
    const int32_t mode = UIDescription::getWritingMode();
    UIDescription::setWritingMode(2);
    IPtr<FMemoryStream> stream = newStream();
    auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(stream));
    description->writeXml(*writer, nullptr);
    UIDescription::setWritingMode(mode);
    save("skin", "written", bytesOf(*stream));
    saveCompiledSkin(*description, "written");
    programSkinSeeds();
}

// A command table with keys and a macro, in every form the key-commands harness reads; the first
// byte of each seed chooses the form.
void keyCommandSeeds()
{
    auto manager = IPtr<GCommandManager>::adopt(new GCommandManager());
    manager->addCommand("Edit", "Cut", ConstString(), UKeyCode(u'x', 0, UModifier::kCtrl));
    manager->addCommand("Transport", "Start", ConstString(), UKeyCode(0, UKeyType::kEnter, 0));
    manager->addCommand("Nudge", "Up", ConstString(), UKeyCode());
    manager->setMacrosEnabled(true);
    manager->createMacro("Cut and Start", ConstString());
    const auto document = [&](const char* root, bool macros) {
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        if (macros)
            manager->storeMacros(*set);
        else
            manager->storeKeyCommands(*set);
        IPtr<FMemoryStream> stream = newStream();
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        archive.writeAttributes(root, *set);
        return bytesOf(*stream);
    };
    save("keycommands", "document", Bytes(1, '\0') + document("KeyCommands", false));
    save("keycommands", "macros", Bytes(1, '\1') + document("MacroCommands", true));
    save("keycommands", "text", Bytes(1, '\2') + "\"Edit\",\"Cut\",\"Ctrl+X\"\r\n\"Nudge\",\"Up\",\"/\"\r\n");
}

// Objects that read their own binary form; the first byte of each seed chooses the class.
void binaryFormSeeds()
{
    const auto written = [](char form, const CmObject& object) {
        IPtr<FMemoryStream> stream = newStream();
        CmObjectArchive writer(*stream, true);
        object.writeBinary(writer);
        return Bytes(1, form) + bytesOf(*stream);
    };
    auto layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes);
    for (const char* id : {"PPoolWindow", "Notepad"}) {
        auto* state = new FAttributes;
        state->setString("Factory ID", ConstString(id), true);
        auto* recorded = new FAttributes;
        recorded->setInt("Opacity", 50);
        state->setObject("State", recorded, true);
        stored->addSubAttributes("Window States", state);
    }
    stored->addInt("Z-Order", 1);
    stored->addInt("Z-Order", 0);
    stored->setString("Name", ConstString("Edit"), true);
    layout->restore(*stored);
    save("binaryforms", "window-layout", written('\0', *layout));

    IPtr<FMemoryStream> state = newStream();
    state->writeString8("Notepad");
    state->writeInt32u(4);
    state->writeRaw("\1\2\3\4", 4);
    save("binaryforms", "window-state", Bytes(1, '\1') + bytesOf(*state));

    auto polygon = IPtr<UPolygon>::adopt(new UPolygon);
    polygon->addPoint(0, 0);
    polygon->addPoint(40, 10);
    polygon->addPoint(-5, 30);
    save("binaryforms", "polygon", written('\2', *polygon));
    auto key = IPtr<GKeyCommand>::adopt(new GKeyCommand("Edit", "Cut", UKeyCode(u'x', 0, UModifier::kCtrl)));
    save("binaryforms", "key-command", written('\3', *key));
}

// A new object of the class by its stored name, or null (counted as a failure).
IPtr<CmObject> newObjectNamed(const char* name)
{
    const MetaClass* record = ClassFactory::instance()->findByName(name);
    FUnknown* made = record && record->create ? record->create() : nullptr;
    CmObject* object = made ? toCmObject(made) : nullptr;
    if (!object) {
        if (made)
            made->release();
        std::fprintf(stderr, "no object of class %s\n", name);
        ++gFailures;
    }
    return IPtr<CmObject>::adopt(object);
}

// One record of each class of the class-records harness, as a new object writes it: its place
// in the list, the current version, then the object's data behind the class part the harness
// writes alike.
void classRecordSeeds()
{
    for (size_t i = 0; i < fuzz::kRecordClassCount; ++i) {
        IPtr<CmObject> object = newObjectNamed(fuzz::kRecordClasses[i]);
        if (!object)
            continue;
        IPtr<FMemoryStream> stream = newStream();
        CmObjectArchive writer(*stream, true);
        writer.writeClass(object->getMetaClass());
        const int64_t start = stream->tell();
        if (!object->writeBinary(writer)) {
            std::fprintf(stderr, "class %s writes no record\n", fuzz::kRecordClasses[i]);
            ++gFailures;
            continue;
        }
        const Bytes data = bytesOf(*stream).substr(size_t(start));
        save("classrecords", fuzz::kRecordClasses[i], Bytes{char(i), '\0'} + data);
    }
}

// The attributes a new object of each class of the class-attributes harness stores, after its
// place in the list, in the binary form inside an object archive, and in the XML document the
// class-documents harness reads.
void classAttributeSeeds()
{
    for (size_t i = 0; i < fuzz::kAttributeClassCount; ++i) {
        IPtr<CmObject> object = newObjectNamed(fuzz::kAttributeClasses[i]);
        if (!object)
            continue;
        auto tree = IPtr<FAttributes>::adopt(new FAttributes);
        object->store(*tree);
        const Bytes binary = insideObjectArchive(*tree);
        IPtr<FMemoryStream> document = newStream();
        FAttributesXmlArchive documentWriter(*document, FAttributesXmlArchive::kSaving);
        if (binary.empty() || !documentWriter.writeAttributes("Object", *tree)) {
            std::fprintf(stderr, "the attributes of class %s are not written\n", fuzz::kAttributeClasses[i]);
            ++gFailures;
            continue;
        }
        save("classattributes", fuzz::kAttributeClasses[i], Bytes(1, char(i)) + binary);
        save("classdocuments", fuzz::kAttributeClasses[i], Bytes(1, char(i)) + bytesOf(*document));
    }
}

// Array nodes as documents store them: a tempo node of notes, two of them at one start; one
// event of each MIDI message kind and a marker; and an empty node.
void arrayNodeSeeds()
{
    const auto saveNode = [](const char* name, const MArrayNode& node) {
        auto tree = IPtr<FAttributes>::adopt(new FAttributes);
        node.store(*tree);
        save("arraynode", name, insideObjectArchive(*tree));
    };
    auto notes = IPtr<MArrayNode>::adopt(new MArrayNode);
    notes->setName("Tempo");
    for (const double start : {3.0, 1.0, 2.0, 2.0})
        notes->addEvent(new MMidiNote(start, 0.5, 60));
    saveNode("notes", *notes);

    auto kinds = IPtr<MArrayNode>::adopt(new MArrayNode);
    auto* note = new MMidiNote(0.5, 1.0, 40, 20);
    note->setChannel(9);
    kinds->addEvent(note);
    auto* volume = new MMidiController(7, 100);
    volume->setStart(1.0);
    kinds->addEvent(volume);
    auto* bend = new MMidiPitchBend(9000);
    bend->setStart(1.5);
    kinds->addEvent(bend);
    const uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    auto* sysex = new MMidiSysex(reset, 0, int32_t(sizeof reset));
    sysex->setStart(3.0);
    kinds->addEvent(sysex);
    auto* verse = new MMarkerEvent;
    verse->setName(ConstString("Verse"));
    verse->setStart(4.0);
    kinds->addEvent(verse);
    saveNode("event-kinds", *kinds);

    saveNode("empty", *IPtr<MArrayNode>::adopt(new MArrayNode));
}

// A short stereo block of 16-bit frames in both stored forms; the first byte chooses the form.
void audioMemoryStreamSeeds()
{
    auto audio = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream);
    audio->setChannelCount(2);
    audio->setSampleRate(48000.0f);
    int16_t frames[2 * 100];
    for (int i = 0; i < 200; ++i)
        frames[i] = int16_t(i * 97 - 9000);
    audio->write(100, frames);
    IPtr<FMemoryStream> binary = newStream();
    CmObjectArchive writer(*binary, true);
    audio->writeBinary(writer);
    save("audiomemorystream", "binary", Bytes(1, '\0') + bytesOf(*binary));
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    audio->store(*set);
    IPtr<FMemoryStream> attributes = newStream();
    FAttributesBinaryArchive archive(*attributes, FAttributesBinaryArchive::kStandalone, nullptr);
    archive.writeAttributes(*set);
    save("audiomemorystream", "attributes", Bytes(1, '\1') + bytesOf(*attributes));
}

// A project of two MIDI tracks with parts and notes, one of them in a folder.
void projectSeeds()
{
    auto root = IPtr<MRoot>::adopt(new MRoot);
    auto* piano = new MMidiTrackEvent(ConstString("Piano"));
    root->getListNode()->addEvent(piano);
    auto* part = new MMidiPartEvent(2.0, 8.0);
    piano->getListNode()->addEvent(part);
    part->getListNode()->addEvent(new MMidiNote(1.0, 0.5, 60));
    part->getListNode()->addEvent(new MMidiNote(3.0, 0.25, 64));
    auto* folder = new MFolderTrack(nullptr, ConstString("Strings"));
    root->getListNode()->addEvent(folder);
    auto* violin = new MMidiTrackEvent(ConstString("Violin"));
    folder->getListNode()->addEvent(violin);
    violin->getListNode()->addEvent(new MMidiPartEvent(4.0, 2.0));
    root->setRoot(root.get());
    root->assignEventID(piano);
    IPtr<FMemoryStream> stream = newStream();
    if (!root->writeDocument(*stream)) {
        std::fprintf(stderr, "the sample project does not write\n");
        ++gFailures;
        return;
    }
    save("projectdocument", "two-tracks", bytesOf(*stream));
}

// Adds an automation track of parameter 7 to the node; answers the node of its points.
MListNode* addCurve(MAutomationNode* automation)
{
    auto points = IPtr<MListNode>::adopt(new MListNode);
    auto implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* curve = new MAutomationTrackEvent(points.get(), implementation.get());
    curve->setParameter(7);
    automation->addEvent(curve);
    return points.get();
}

// Tracks in their binary form: a MIDI track with a part, a port connection and automation of one
// parameter; a tempo track; a folder track.
void trackBinarySeeds()
{
    const auto archived = [](const CmObject& track) {
        IPtr<FMemoryStream> stream = newStream();
        CmObjectArchive writer(*stream, true);
        writer.writeObject(&track);
        return bytesOf(*stream);
    };
    auto midi = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Lead")));
    midi->setHeight(70);
    MTrackConnection connection;
    connection.type = MTrackConnection::kPort;
    connection.deviceName = FString("Synth");
    connection.portName = FString("Port B");
    midi->getTrack()->setConnection(connection);
    // The MIDI track's program with a preset object in its embedded chunk.
    auto preset = IPtr<FAttributes>::adopt(new FAttributes);
    preset->setInt("Program", 5);
    static_cast<MMidiTrack*>(midi->getTrack())->setProgram(0, 5);
    static_cast<MMidiTrack*>(midi->getTrack())->setPreset(2, preset.get());
    auto* part = new MMidiPartEvent(1.0, 4.0);
    midi->getListNode()->addEvent(part);
    part->getListNode()->addEvent(new MMidiNote(0.5, 1.0, 60));
    auto automation = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    midi->setAutomationNode(automation.get());
    addCurve(automation.get())->addEvent(new MMidiNote(2.0, 1.0, 1));
    save("trackbinary", "midi-with-automation", archived(*static_cast<MTrackEvent*>(midi.get())));
    auto tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(96.0f));
    save("trackbinary", "tempo", archived(*static_cast<MTrackEvent*>(tempo.get())));
    auto folder = IPtr<MFolderTrack>::adopt(new MFolderTrack(nullptr, ConstString("Strings")));
    save("trackbinary", "folder", archived(*static_cast<MTrackEvent*>(folder.get())));
}

// Ties a part and another event into a virtual group of the root and gives the part's track an
// automation node that shows its one automation track.
void tieAndShowAutomation(MRoot* root, MTrackEvent* track, MEvent* part, MEvent* other)
{
    MVirtualGroupEvent* group = root->createVirtualGroup(ConstString("Tied"));
    group->getGroup()->addMember(part);
    group->getGroup()->addMember(other);
    auto automation = IPtr<MAutomationNode>::adopt(new MAutomationNode(root, MTrackConnection()));
    track->setAutomationNode(automation.get());
    addCurve(automation.get());
    automation->showAutomation(true);
}

// Saves the root's binary record as the seed of that name; a root that does not write is a
// failure of the seed writer.
void saveRootBinary(MRoot* root, const char* name)
{
    IPtr<FMemoryStream> stream = newStream();
    {
        CmObjectArchive writer(*stream, true);
        if (!writer.writeObject(static_cast<MGroupEvent*>(root))) {
            std::fprintf(stderr, "the sample project root %s does not write\n", name);
            ++gFailures;
            return;
        }
    }
    save("rootbinary", name, bytesOf(*stream));
    // The same project as the attribute document a project file holds.
    IPtr<FMemoryStream> document = newStream();
    if (!root->writeDocument(*document)) {
        std::fprintf(stderr, "the sample project %s does not write as a document\n", name);
        ++gFailures;
        return;
    }
    save("projectdocument", name, bytesOf(*document));
}

// A project root in its binary form and as a document: two tracks (one in a folder), markers and a user marker
// attribute, a working folder and identifiers of a track and a part.
void rootBinarySeeds()
{
    auto root = IPtr<MRoot>::adopt(new MRoot);
    auto* piano = new MMidiTrackEvent(ConstString("Piano"));
    root->getListNode()->addEvent(piano);
    static_cast<MMidiTrack*>(piano->getTrack())->setProgram(1, 33);
    auto* part = new MMidiPartEvent(2.0, 8.0);
    piano->getListNode()->addEvent(part);
    // Notes of the MIDI events' own record: channel, both velocities and a release length.
    auto* low = new MMidiNote(0.5, 1.0, 40, 20);
    low->setChannel(9);
    part->getListNode()->addEvent(low);
    auto* high = new MMidiNote(2.0, 0.25, 90, 127);
    high->setData3(12);
    high->setTail(0.5);
    part->getListNode()->addEvent(high);
    // The other MIDI messages: a controller, a pitch bend and a system-exclusive message with
    // its byte count.
    auto* volume = new MMidiController(7, 100);
    volume->setStart(1.0);
    part->getListNode()->addEvent(volume);
    auto* bend = new MMidiPitchBend(9000);
    bend->setStart(1.5);
    part->getListNode()->addEvent(bend);
    const uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    auto* sysex = new MMidiSysex(reset, 0, int32_t(sizeof reset));
    sysex->setStart(3.0);
    part->getListNode()->addEvent(sysex);
    auto* folder = new MFolderTrack(nullptr, ConstString("Strings"));
    root->getListNode()->addEvent(folder);
    folder->getListNode()->addEvent(new MMidiTrackEvent(ConstString("Violin")));
    auto* verse = new MMarkerEvent;
    verse->setName(ConstString("Verse"));
    verse->setID(1);
    verse->setStart(4.0);
    root->getMarkerTrackEvent()->getListNode()->addEvent(verse);
    auto* chorus = new MRangeMarkerEvent;
    chorus->setID(1);
    chorus->setRange(8.0, 12.0);
    root->getMarkerTrackEvent()->getListNode()->addEvent(chorus);
    // The project's marker attribute settings travel among the root's attributes.
    if (PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(root.get()))
        settings->addUserAttribute(ConstString("Take"), PMarkerAttributeDef::kText);
    root->setWorkingDirectory(IPtr<FNPath>::adopt(new FNPath(ConstString("\\home\\user\\Song"), kFolder)).get());
    root->setRoot(root.get());
    root->assignEventID(piano);
    root->assignEventID(part);
    saveRootBinary(root.get(), "two-tracks-with-markers");
    tieAndShowAutomation(root.get(), piano, part, folder);
    saveRootBinary(root.get(), "virtual-group-and-shown-automation");
}

// A project file as the program saves it: a project with a track, an author and the writer's
// version record.
void projectFileSeeds()
{
    auto project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    project->getRoot()->getListNode()->addEvent(new MMidiTrackEvent(ConstString("Bass")));
    project->setAuthor(ConstString("Ada"));
    auto writer = IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString("1.0"), 300));
    IPtr<FMemoryStream> stream = newStream();
    String error;
    if (!PProjectFile::write(*stream, *writer, *project, error)) {
        std::fprintf(stderr, "the sample project file does not write\n");
        ++gFailures;
        return;
    }
    save("projectfile", "one-track", bytesOf(*stream));
    auto* drums = new MMidiTrackEvent(ConstString("Drums"));
    project->getRoot()->getListNode()->addEvent(drums);
    auto* part = new MMidiPartEvent(2.0, 4.0);
    drums->getListNode()->addEvent(part);
    tieAndShowAutomation(project->getRoot(), drums, part, project->getRoot()->getListNode()->eventAt(0));
    IPtr<FMemoryStream> grouped = newStream();
    if (!PProjectFile::write(*grouped, *writer, *project, error)) {
        std::fprintf(stderr, "the grouped sample project file does not write\n");
        ++gFailures;
        return;
    }
    save("projectfile", "virtual-group-and-shown-automation", bytesOf(*grouped));
    // With the workspace functions on, as the program switches them on at start-up, the project
    // keeps its workspaces and its own layout presets.
    UWindowManager& manager = UWindowManager::instance();
    manager.initialize();
    manager.resetWorkspaces();
    manager.setUseProjectLayouts(true);
    manager.newLayout(false);
    project->collectProjectLayouts();
    IPtr<FMemoryStream> withWorkspaces = newStream();
    if (!PProjectFile::write(*withWorkspaces, *writer, *project, error) || !project->getProjectLayouts()) {
        std::fprintf(stderr, "the sample project file with workspaces does not write\n");
        ++gFailures;
        return;
    }
    save("projectfile", "workspaces", bytesOf(*withWorkspaces));
}

// A tip file as the documentation ships it: tips with titles, briefs and links, a dynamic key,
// a hidden group and a link-only entry.
void tipFileSeeds()
{
    save("tipfile", "tips", R"(<?xml version="1.0" encoding="utf-8"?>
<tips>
  <tip ID="Transport/Start"><title>Start</title><brief>Starts playback.</brief><dynamic style="keyCode"/>
    <link>transport.html#start</link></tip>
  <tip><tip ID="Hidden"><title>Not shown</title></tip></tip>
  <link ID="Mixer/Help">mixer.html</link>
</tips>
)");
}

// The settings of a mixer's two audio channels and stereo output, as its "Save" writes them.
// The settings file of a mixer of two audio channels and a stereo output, each channel set up by
// the given step first.
template <typename Change>
void mixerSettingsSeed(const char* name, Change change)
{
    const std::string path = (fs::temp_directory_path() / "vorn-seed-mixer.vmx").string();
    auto* mixer = new VSTMixerDevice();
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    for (int32_t i = 0; i < 2; ++i)
        change(*mixer->createChannel(nullptr, kChannelAudio), i);
    String message;
    const bool saved = mixer->saveMixerSettings(ConstString(path.c_str()), false, message);
    mixer->release();
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    if (!saved) {
        std::fprintf(stderr, "the sample mixer settings %s do not save\n", name);
        ++gFailures;
        return;
    }
    save("mixersettings", name, bytes);
}

void mixerSettingsSeeds()
{
    mixerSettingsSeed("two-channels", [](VSTChannel&, int32_t) {});
    // Every value away from its default: level, mute, input gain and phase, bypass, pan law, name.
    mixerSettingsSeed("changed-channels", [](VSTChannel& channel, int32_t index) {
        channel.setVolume(index == 0 ? 0.5f : 1.5f);
        channel.setMute(index == 0);
        channel.setInputGain(0.25f);
        channel.setInputPhase(true);
        channel.setBypassAll(index == 1);
        channel.setPanLaw(index + 1);
        channel.setChannelName(index == 0 ? "Bass" : "Lead Vox");
    });
}

void mixerLegacySeeds()
{
    Bytes out;
    auto be32 = [&out](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char(value >> shift));
    };
    auto be16 = [&out](uint16_t value) {
        out.push_back(char(value >> 8));
        out.push_back(char(value));
    };
    be32(0x54320007);
    be32(1);
    be32(0);
    be32(8);
    out.append("V2Delay", 8);
    be16(0);
    be16(0);
    be16(1);
    be32(2);
    out.append("\x01\x02", 2);
    be32(1);
    be32(16000);
    be32(0);
    be32(0);
    be32(0);
    be32(0);
    be32(2);
    be32(0);
    be32(20000);
    be32(0);
    Bytes block(152 + 4 * 32, '\0');
    auto le32 = [&block](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            block[at + size_t(i)] = char(value >> (8 * i));
    };
    le32(0, 0x76427573);
    le32(4, 1);
    le32(8, 2);
    le32(12, 2);
    le32(20, 1);
    block[24] = 2;
    block.replace(56, 11, "Null Device");
    block[154] = 1;
    block.replace(160, 6, "Inputs");
    block[216] = 1;
    block[218] = 1;
    block.replace(224, 7, "Outputs");
    block[248] = 1;
    be32(uint32_t(block.size()));
    out += block;
    be16(0);
    be16(0);
    be16(0);
    be16(0);
    save("mixersettings", "legacy-archive", out);
}

// A project's mixer state as binary attributes: an input, the stereo output and two audio
// channels, one of them changed.
void mixerStateSeeds()
{
    auto* mixer = new VSTMixerDevice();
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->createChannel(nullptr, kChannelAudio)->setVolume(0.5f);
    mixer->createChannel(nullptr, kChannelAudio)->setMute(true);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    const bool stored = mixer->store(*set);
    mixer->release();
    if (!stored) {
        std::fprintf(stderr, "the sample mixer state does not store\n");
        ++gFailures;
        return;
    }
    IPtr<FMemoryStream> stream = newStream();
    FAttributesBinaryArchive archive(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
    archive.writeAttributes(*set);
    save("mixersettings", "project-state", bytesOf(*stream));
}

// HTTP answers as servers send them; the program has no server, so they are written here.
void httpSeeds()
{
    save("httpresponse", "content-length", "HTTP/1.0 200 OK\r\nContent-Length: 12\r\nContent-Type: text/plain\r\n\r\nhello world!");
    save("httpresponse", "chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
    save("httpresponse", "redirect", "HTTP/1.0 302 Found\r\nLocation: /moved/here%20now\r\n\r\n");
    save("httpresponse", "server-challenge", "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n");
    save("httpresponse", "proxy-challenge",
         "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n\r\n");
}

// Wave, AIFF and Wave64 files of the formats the program writes, a few frames each; a
// broadcast-wave file.
void audioFileSeeds()
{
    enum Kind
    {
        kWave,
        kAiff,
        kWave64,
        kBroadcastWave,
        // A Wave64 file with a broadcast chunk behind its data, as other writers put it.
        kBroadcastWave64,
    };
    const struct
    {
        const char* name;
        Kind kind;
        int32_t sampleFormat;
        int32_t bits;
        int32_t channels;
        int32_t frames;
    } files[] = {{"wave-16-stereo", kWave, kSampleSigned, 16, 2, 20},   {"wave-8-mono-odd", kWave, kSampleUnsigned8, 8, 1, 7},
                 {"wave-float-stereo", kWave, kSampleFloat, 32, 2, 10}, {"wave-24-stereo", kWave, kSampleSigned, 24, 2, 10},
                 {"wave-double-six", kWave, kSampleFloat, 64, 6, 3},   {"aiff-16-stereo", kAiff, kSampleSigned, 16, 2, 20},
                 {"aiff-8-mono-odd", kAiff, kSampleSigned, 8, 1, 7},   {"aifc-float", kAiff, kSampleFloat, 32, 2, 10},
                 {"aifc-double", kAiff, kSampleFloat, 64, 1, 5},       {"wave64-16-stereo", kWave64, kSampleSigned, 16, 2, 20},
                 {"wave64-8-mono-odd", kWave64, kSampleUnsigned8, 8, 1, 7}, {"wave64-float-stereo", kWave64, kSampleFloat, 32, 2, 10},
                 {"wave64-24-six", kWave64, kSampleSigned, 24, 6, 3},  {"broadcast-wave-24", kBroadcastWave, kSampleSigned, 24, 2, 10},
                 {"broadcast-wave64-16", kBroadcastWave64, kSampleSigned, 16, 2, 10}};
    for (const auto& f : files) {
        AudioFileFormat format;
        format.channels = f.channels;
        format.sampleRate = 44100.0;
        format.sampleFormat = f.sampleFormat;
        format.sampleSize = f.bits;
        format.byteOrder = f.kind == kAiff ? 1 : 0;
        format.channelMask = f.channels == 6 ? 0x3F : 0;
        if (f.kind == kBroadcastWave || f.kind == kBroadcastWave64) {
            BroadcastInfo broadcast;
            broadcast.description = "Take 1";
            broadcast.originator = "Vorn";
            broadcast.reference = "CCOOONNNNNNNNNNNNHHMMSSRRRRRRRRR";
            broadcast.year = 2026;
            broadcast.month = 12;
            broadcast.day = 30;
            broadcast.hour = 1;
            broadcast.minute = 2;
            broadcast.second = 3;
            broadcast.timeReference = 44100 * 3600;
            broadcast.umid.assign(16, 0x5A);
            broadcast.codingHistory = "A=PCM,F=44100,W=24,M=stereo";
            format.broadcast = broadcast;
        }
        std::unique_ptr<AudioFileHandler> handler;
        if (f.kind == kWave || f.kind == kBroadcastWave)
            handler = std::make_unique<WaveFileHandler>(format);
        else if (f.kind == kWave64 || f.kind == kBroadcastWave64)
            handler = std::make_unique<Wave64FileHandler>(format);
        else
            handler = std::make_unique<AIFFFileHandler>(format);
        IPtr<FMemoryStream> stream = newStream();
        Bytes data(size_t(f.frames) * size_t(format.getFrameSize()), '\0');
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = char(i * 29 + 3);
        if (!handler->writeHeader(*stream) || stream->writeRaw(data.data(), int64_t(data.size())) != int64_t(data.size()) ||
            !handler->finishHeader(*stream, f.frames)) {
            std::fprintf(stderr, "could not write audiofile/%s\n", f.name);
            ++gFailures;
            continue;
        }
        Bytes file = bytesOf(*stream);
        if (f.kind == kBroadcastWave64) {
            const std::vector<uint8_t> body = ABroadcastChunkHandler(*format.broadcast).makeBody(-1);
            Bytes chunk(reinterpret_cast<const char*>(Wave64FileHandler::kBroadcast), 16);
            for (int32_t b = 0; b < 8; ++b)
                chunk.push_back(char((body.size() + 24) >> (8 * b)));
            chunk.append(reinterpret_cast<const char*>(body.data()), body.size());
            chunk.resize((chunk.size() + 7) / 8 * 8, '\0');
            file.resize((file.size() + 7) / 8 * 8, '\0');
            file += chunk;
            for (int32_t b = 0; b < 8; ++b)
                file[16 + size_t(b)] = char(file.size() >> (8 * b));
        }
        save("audiofile", f.name, file);
    }
}

// Files of other writers, made from the written seeds: the reader paths the program's own files
// never take (other compressions, offsets and sizes, chunks behind the data, odd chunks without
// pad bytes, other format chunks, broadcast dates in other forms).
void audioFileVariantSeeds()
{
    auto written = [](const char* name) {
        for (const Seed& seed : gSeeds)
            if (seed.harness == "audiofile" && seed.name == name)
                return seed.bytes;
        std::fprintf(stderr, "no seed audiofile/%s to vary\n", name);
        ++gFailures;
        return Bytes();
    };
    auto put = [](Bytes& bytes, size_t at, uint64_t value, int32_t size, bool bigEndian) {
        if (at + size_t(size) > bytes.size())
            return;
        for (int32_t i = 0; i < size; ++i)
            bytes[at + size_t(i)] = char(value >> (8 * (bigEndian ? size - 1 - i : i)));
    };
    auto chunk = [&](const char* identifier, const Bytes& body, bool bigEndian, bool pad) {
        Bytes made(identifier, 4);
        made.resize(8);
        put(made, 4, body.size(), 4, bigEndian);
        made += body;
        if (pad && body.size() % 2 != 0)
            made.push_back('\0');
        return made;
    };
    // The outer size of a Wave or AIFF file set to its length.
    auto sized = [&](Bytes bytes, bool bigEndian) {
        put(bytes, 4, bytes.size() - 8, 4, bigEndian);
        return bytes;
    };
    // "COMM" at 12 (frames at 22, bits at 26), "ANNO" at 38, "SSND" at 48 (size at 52, offset
    // at 56), the frames from 64.
    const Bytes aiff = written("aiff-16-stereo");
    // The compression type at 38.
    const Bytes aifc = written("aifc-float");
    // "fmt " at 12 (body at 20: block align at 32, bits at 34), "data" at 36 (size at 40), the
    // frames from 44.
    const Bytes wave = written("wave-16-stereo");
    // The marker chunk's size at 96, the data chunk's at 256.
    const Bytes wave64 = written("wave64-16-stereo");
    // The "bext" body at 20: its date at 340, its time at 350.
    const Bytes broadcast = written("broadcast-wave-24");
    if (aiff.size() < 64 || aifc.size() < 80 || wave.size() < 44 || wave64.size() < 264 || broadcast.size() < 358)
        return;

    const struct
    {
        const char* name;
        const char* type;
        int32_t bits;
    } compressions[] = {{"aifc-none", "NONE", 32}, {"aifc-twos", "twos", 16},       {"aifc-sowt", "sowt", 16},
                        {"aifc-in24", "in24", 16}, {"aifc-in32", "in32", 32},       {"aifc-upper-fl32", "FL32", 32},
                        {"aifc-upper-fl64", "FL64", 64}, {"aifc-sowt-24", "sowt", 24}, {"aifc-twos-8", "twos", 8}};
    for (const auto& c : compressions) {
        Bytes varied = aifc;
        std::memcpy(&varied[38], c.type, 4);
        put(varied, 26, uint64_t(c.bits), 2, true);
        save("audiofile", c.name, varied);
    }
    Bytes varied = aiff;
    put(varied, 56, 4, 4, true);
    save("audiofile", "aiff-sound-offset", varied);
    varied = aiff;
    put(varied, 22, 0, 4, true);
    put(varied, 52, 0, 4, true);
    save("audiofile", "aiff-sound-size-0", varied);
    save("audiofile", "aiff-chunks-behind",
         sized(aiff + chunk("NAME", "odd", true, true) + chunk("APPL", "abcdefgh", true, true) + chunk("XYZW", "1234", true, true),
               true));
    const Bytes oddName = chunk("NAME", "oddly", true, false);
    save("audiofile", "aiff-odd-unpadded", sized(aiff.substr(0, 38) + oddName + aiff.substr(38), true));
    save("audiofile", "aiff-odd-unpadded-kvst",
         sized(aiff.substr(0, 38) + chunk("APPL", "KVst", true, true) + oddName + aiff.substr(38), true));

    varied = wave;
    put(varied, 40, 0, 4, false);
    save("audiofile", "wave-data-size-0", varied);
    save("audiofile", "wave-cut-short", wave.substr(0, 44 + 30));
    save("audiofile", "wave-odd-unpadded", sized(wave.substr(0, 12) + chunk("LIST", "abc", false, false) + wave.substr(12), false));
    save("audiofile", "wave-chunks-behind",
         sized(wave + chunk("cue ", Bytes(4, '\0'), false, true) + chunk("LIST", "odd", false, true) + chunk("xyzw", "12", false, true),
               false));
    const struct
    {
        const char* name;
        uint32_t tag;
        uint32_t blockAlign;
        uint32_t bits;
    } formats[] = {{"wave-12-bit", 1, 4, 12}, {"wave-20-bit", 1, 6, 20}, {"wave-tag-0", 0, 2, 16},
                   {"wave-block-align-6", 1, 6, 16}, {"wave-extensible-no-extension", 0xFFFE, 4, 16}};
    for (const auto& f : formats) {
        varied = wave;
        put(varied, 20, f.tag, 2, false);
        put(varied, 28, 44100ull * f.blockAlign, 4, false);
        put(varied, 32, f.blockAlign, 2, false);
        put(varied, 34, f.bits, 2, false);
        save("audiofile", f.name, varied);
    }
    // An extensible format chunk of 24 bytes whose extension length says 22: the valid bits and
    // the channel mask, no sub-format.
    Bytes shortExtension = wave.substr(20, 16) + Bytes(8, '\0');
    put(shortExtension, 0, 0xFFFE, 2, false);
    put(shortExtension, 16, 22, 2, false);
    put(shortExtension, 18, 16, 2, false);
    put(shortExtension, 20, 3, 4, false);
    save("audiofile", "wave-extensible-short", sized(wave.substr(0, 12) + chunk("fmt ", shortExtension, false, true) + wave.substr(36), false));
    // 24-bit stereo samples in the extensible format, as the program wrote them before: the
    // 22-byte extension of valid bits 24, channel mask 3 and the integer sub-format.
    const Bytes wave24 = written("wave-24-stereo");
    if (wave24.size() < 44)
        return;
    Bytes extensible24 = wave24.substr(20, 16) + Bytes(24, '\0');
    put(extensible24, 0, 0xFFFE, 2, false);
    put(extensible24, 16, 22, 2, false);
    put(extensible24, 18, 24, 2, false);
    put(extensible24, 20, 3, 4, false);
    put(extensible24, 24, 1, 2, false);
    extensible24.replace(26, 14, reinterpret_cast<const char*>(AudioFileHandler::kWaveSubFormatTail), 14);
    save("audiofile", "wave-24-extensible",
         sized(wave24.substr(0, 12) + chunk("fmt ", extensible24, false, true) + wave24.substr(36), false));
    // The same with the ambisonic B-format integer sub-format, and with the A-law sub-format,
    // which is refused.
    const char ambisonicTail[] = "\x00\x00\x21\x07\xD3\x11\x86\x44\xC8\xC1\xCA\x00\x00\x00";
    Bytes ambisonic24 = extensible24;
    ambisonic24.replace(26, 14, ambisonicTail, 14);
    save("audiofile", "wave-24-ambisonic",
         sized(wave24.substr(0, 12) + chunk("fmt ", ambisonic24, false, true) + wave24.substr(36), false));
    Bytes aLaw = extensible24;
    put(aLaw, 24, 6, 2, false);
    save("audiofile", "wave-extensible-a-law",
         sized(wave24.substr(0, 12) + chunk("fmt ", aLaw, false, true) + wave24.substr(36), false));

    const struct
    {
        const char* name;
        size_t at;
        uint64_t size;
    } wave64Sizes[] = {{"wave64-data-size-0", 256, 0},
                       {"wave64-data-size-16", 256, 16},
                       {"wave64-data-past-the-end", 256, uint64_t(1) << 40},
                       {"wave64-marker-size-8", 96, 8},
                       {"wave64-marker-past-the-end", 96, uint64_t(1) << 40}};
    for (const auto& w : wave64Sizes) {
        varied = wave64;
        put(varied, w.at, w.size, 8, false);
        save("audiofile", w.name, varied);
    }

    const struct
    {
        const char* name;
        const char* date; // 10 characters
        const char* time; // 8 characters
    } dates[] = {{"broadcast-wave-dashes", "2026-12-30", "01-02-03"},
                 {"broadcast-wave-dots", "30.12.2026", "01.02.03"},
                 {"broadcast-wave-words", "yesterday ", "at noon "}};
    for (const auto& d : dates) {
        varied = broadcast;
        std::memcpy(&varied[340], d.date, 10);
        std::memcpy(&varied[350], d.time, 8);
        save("audiofile", d.name, varied);
    }
}

// A defaults file as the pool saves it: sections of each value form, one with a version, and an
// auto-saver's stored set.
void defaultsSeeds()
{
    FUnknown* made = ClassFactory::instance()->createInstance(FDefaultPool::separatePoolClassId().data());
    auto pool = IPtr<FDefaultPool>::adopt(static_cast<FDefaultPool*>(toCmObject(made)));
    pool->setInt("Transport", "Pre-roll", 2);
    pool->setFloat("Transport", "Tempo", 120.5);
    pool->setString16("Paths", "Last Project", u"/home/user/Songs/Demo \u00c4.vpr");
    pool->setString8("Paths", "Skin", "default");
    FDefaults* versioned = pool->getSection("Window Layout", 3, true);
    versioned->setInt("Width", 1280);
    versioned->setObject("Recent", new CmString(u"Mixer"));
    auto root = IPtr<FAttributes>::adopt(new FAttributes);
    pool->store(*root);
    // The auto-savers' sets under their class names, as the pool stores them.
    auto* saver = new FAttributes;
    saver->setInt("Level", 4);
    auto* savers = new FAttributes;
    savers->setObject("Metronome", saver, true);
    root->setObject("AutoSavers", savers, true);
    IPtr<FMemoryStream> stream = newStream();
    {
        FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
        if (!writer.writeAttributes(FDefaultPool::kRootName, *root)) {
            std::fprintf(stderr, "the sample defaults do not save\n");
            ++gFailures;
            return;
        }
    }
    save("defaults", "sections", bytesOf(*stream));
}

// The help folder's files as the documentation ships them; the program only reads them.
void portSetupSeeds()
{
    // As the registry writes the file: a port's settings under its identifier, and a mapping of
    // a missing port to that port.
    auto root = IPtr<FAttributes>::adopt(new FAttributes);
    auto* settings = new FAttributes;
    settings->setString8("ID", "I|Fuzz Card|Out 1", true);
    auto device = IPtr<FNode>::adopt(new FNode("Fuzz Card", nullptr));
    auto port = IPtr<PPort>::adopt(new POutput(device, "Out 1"));
    port->setUserName("Keys");
    port->setVisible(false);
    port->storeSettings(*settings);
    root->addSubAttributes("Settings", settings);
    PPortID source;
    PPortID destination;
    source.build("Gone Card", "Out 1", false);
    destination.build("Fuzz Card", "Out 1", true);
    auto* mapping = new FAttributes;
    IPtr<PPortIDMapping>::adopt(new PPortIDMapping(source, destination))->store(*mapping);
    root->addSubAttributes("Mappings", mapping);
    IPtr<FMemoryStream> stream = newStream();
    {
        FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
        if (!writer.writeAttributes("PortSetup", *root)) {
            std::fprintf(stderr, "the sample port set-up does not save\n");
            ++gFailures;
            return;
        }
    }
    save("portsetup", "settings", bytesOf(*stream));
}

void helpFileSeeds()
{
    save("helpfiles", "help-map", "// help map\r\n<Operation Manual>\r\nTransport: transport.html#start\r\n"
                                  "<Mixer Manual>\r\n  Mixer/Channel : channel.html \r\nbroken line\r\n");
    save("helpfiles", "documentation", R"(<?xml version="1.0" encoding="utf-8"?>
<docs>
  <doc file="Operation Manual.pdf" title="Operation Manual">
    <translation id="de" file="Benutzerhandbuch.pdf" title="Benutzerhandbuch"/>
  </doc>
  <doc file="Plug-in Reference.pdf" title="Plug-in Reference" condition="HasPlugins"/>
</docs>
)");
    save("helpfiles", "links", R"(<?xml version="1.0" encoding="utf-8"?>
<LinkCollection>
  <languages><us/><de/></languages>
  <entry id="home"><us><title>Home Page</title><url>https://example.org/</url><category>Web</category></us>
    <de><title>Startseite</title><url>https://example.org/de</url></de></entry>
  <entry id="forum"><all><title>Forum</title><url>https://example.org/forum</url></all></entry>
</LinkCollection>
)");
}

// MIDI as devices send it: the first byte shapes the chunks; running status, real-time bytes
// inside a message, system common messages and system exclusive, whole and cut.
void midiSeeds()
{
    save("midibytes", "channel-messages", Bytes("\x07\x92\x3c\x64\x3e\x50\xf8\x40\x20\xb3\x07\x5a\xc4\x0c"
                                                "\xd5\x46\xe6\x05\x50\xa1\x40\x21\x8f\x3e\x28", 26));
    save("midibytes", "system", Bytes("\x13\xf1\x35\xf2\x01\x02\xf3\x05\xf6\xfa\xfb\xfc\xfe\xff\xf4\xf5", 16));
    save("midibytes", "system-exclusive", Bytes("\x5f\xf0\x43\x10\x4c\x00\x00\x7e\x00\xf7\x90\x3c\x64"
                                                "\xf0\x7e\x7f\x09\x01\xf7\x0f\x05\xf0\x01\x02\xf7", 25));
}

// Times as the time fields show them, each behind its kind and option bytes (bars and beats,
// seconds, drop-frame timecode, film feet, samples), and the typed forms without separators.
// What the mixer's values show, as their texts are typed back, and a joint pan text.
void mixerValueTextSeeds()
{
    String text;
    auto volume = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue);
    volume->setGain(0.5f);
    volume->toString(text);
    save("mixervaluetexts", "fader-level", utf16(text));
    auto pan = IPtr<VSTPanValue>::adopt(new VSTPanValue);
    pan->setFloat(9000.0f);
    pan->toString(text);
    save("mixervaluetexts", "pan-side-levels", utf16(text));
    pan->setMode(VSTPanValue::kLeftRight);
    pan->toString(text);
    save("mixervaluetexts", "pan-left-right", utf16(text));
    auto frequency = IPtr<VSTFreqValue>::adopt(new VSTFreqValue);
    frequency->setHz(2500.0f, false);
    frequency->toString(text);
    save("mixervaluetexts", "frequency", utf16(text));
    save("mixervaluetexts", "joint-pan", utf16(u"L30 F20"));
}

void timeTextSeeds()
{
    auto tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
    auto signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(3, 4));
    const struct
    {
        const char* name;
        int32_t kind;
        double value;
    } times[] = {{"bars", kTimeTicks, 10000.0}, {"seconds", kTimeSeconds, 3725.25},
                 {"drop-frame", kTime2997Drop, 107892.0}, {"feet", kTimeFeet35, 1234.0},
                 {"samples", kTimeSamples, 4410000.0}};
    for (const auto& time : times) {
        const TTimeDomain domain = time.kind == kTimeTicks ? TTimeDomain(tempo.get(), signature.get())
                                                           : TTimeDomain(time.kind, 44100.0);
        String text;
        TTime(domain, time.value).toString(text);
        Bytes bytes{char(time.kind), '\x06'};
        const Bytes typed = utf16(text);
        bytes.insert(bytes.end(), typed.begin(), typed.end());
        save("timetext", time.name, bytes);
    }
    save("timetext", "typed-timecode", Bytes("\x03\x01", 2) + utf16(u"-12:34"));
    save("timetext", "typed-bars", Bytes("\x00\x00", 2) + utf16(u"12 3 4 120"));
}

// What a later start hands over: a document ended by a byte 0, one with characters beyond ASCII
// and beyond the Basic Multilingual Plane, bytes that are no UTF-8, bytes after the end, the
// question for the identification, and a text that reaches the length limit without its end.
void handOverSeeds()
{
    save("handover", "document", Bytes("/songs/first take.vorn\0", 23));
    save("handover", "accents", Bytes("/songs/caf\xc3\xa9 \xe2\x99\xaa.vorn\0", 22));
    save("handover", "beyond-plane", Bytes("/songs/\xf0\x9f\x8e\xb5.vorn\0", 17));
    save("handover", "not-utf8", Bytes("/songs/\xff\xc0\xaf.vorn\0", 16));
    save("handover", "after-end", Bytes("/a.vorn\0more", 12));
    save("handover", "question", Bytes("\0", 1));
    save("handover", "too-long", "/" + Bytes(size_t(MsEventHandler::kMaxHandedOverChars) * 4, 'a'));
}

// Incoming timecode: two whole labels of quarter frames forwards, the pieces of one backwards,
// a full frame and a time-code response; for the reader also machine control and clock ticks.
void mtcSeeds()
{
    save("mtcposition", "forwards", Bytes("\x04\x11\x23\x30\x45\x50\x61\x72\x06\x11\x23\x30\x45\x50\x61\x72", 16));
    save("mtcposition", "backwards", Bytes("\x72\x61\x50\x45\x30\x23\x11\x04\x72", 9));
    save("mtcposition", "full-frame", Bytes("\xf0\x0a\xf0\x7f\x7f\x01\x01\x21\x02\x03\x04\xf7"
                                            "\xf0\x0b\xf0\x7f\x7f\x07\x01\x01\x02\x03\x04\x00\xf7", 25));

    // The reader: lock frames 6 at a 25 fps project; eight labels of 25 fps quarter frames from
    // 01:00:00:00 on by two frames, a clock tick of 10 ms after each piece, then a drop-out.
    Bytes locking("\x06\x03", 2);
    for (int frame = 0; frame < 16; frame += 2) {
        const int values[8] = {frame & 0xF, frame >> 4, 0, 0, 0, 0, 1, 1 << 1};
        for (int piece = 0; piece < 8; ++piece)
            locking += Bytes{'\xf1', char(piece << 4 | values[piece]), '\x00', '\x01'};
    }
    save("mtcreader", "locking", locking + Bytes("\x7f\x7f", 2));
    save("mtcreader", "full-frame", Bytes("\x07\x03\xf0\x0a\xf0\x7f\x7f\x01\x01\x21\x02\x03\x04\xf7\x05"
                                          "\xf0\x0b\xf0\x7f\x7f\x07\x01\x01\x02\x03\x04\x00\xf7\x05", 29));
    // Machine control: a stop, a locate to 01:02:03:04 at 25 fps and a command whose count runs
    // past the end; then a note and a controller.
    save("mtcreader", "machine-control", Bytes("\x06\x03\xf0\x12\xf0\x7f\x7f\x06\x01\x00\x44\x06\x01\x21\x02"
                                               "\x03\x04\x00\x47\x09\x00\xf7\x05\x90\x3c\x64\xb0\x07\x7f\x05", 30));
}

// Another program's clipboard: a text in every text target, a URI list with an escaped name, a
// comment and an entry of another scheme, and rich text.
void foreignDataSeeds()
{
    save("foreigndata", "text", Bytes("\x0f", 1) + "Gr\xc3\xbc\xc3\x9f" "e, Take 2");
    save("foreigndata", "files", Bytes("\x20", 1) + "# dropped\r\nfile:///tmp/Take%201.wav\r\nfile://host/tmp\r\n"
                                                    "http://example.org/a.wav\nfile:/tmp/b.aif");
    save("foreigndata", "rich-text", Bytes("\x10", 1) + "{\\rtf1\\ansi {\\b Verse} chorus}");
}

// Preset stores as the pool saves them (the in-memory lists' document, an own-file list) and the
// legacy binary store of lists; the first byte chooses the form the harness reads.
void presetSeeds()
{
    auto pool = IPtr<FPresetPool>::adopt(new FPresetPool);
    FPresetList* eq = pool->getMemoryList(u"EQ", false);
    eq->addPreset(new CmString(u"Bright"), u"Bright", true, -1);
    eq->addPreset(new CmString(u"Flat"), u"Flat", false, -1);
    eq->addSubList(u"Vocals")->addPreset(new CmString(u"Warm"), u"Warm", true, -1);
    pool->getMemoryList(u"Favourites", true)->addPreset(new CmString(u"Piano"), u"Grand Piano", true, -1);
    const fs::path folder = fs::temp_directory_path() / "vorn-seed-presets";
    fs::remove_all(folder);
    fs::create_directories(folder);
    String folderText;
    folderText.assignUtf8(folder.c_str());
    pool->save(FNPath(folderText, kFolder));
    for (const auto& [file, form, name] : {std::tuple{"RAMPresets.xml", '\0', "memory-lists"},
                                           std::tuple{"Favourites.pxml", '\1', "own-file"}}) {
        std::ifstream in(folder / file, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            std::fprintf(stderr, "the sample presets do not save %s\n", file);
            ++gFailures;
            continue;
        }
        save("presets", name, Bytes(1, form) + bytes);
    }
    fs::remove_all(folder);

    auto lists = IPtr<CmArray>::adopt(new CmArray(0, 10));
    lists->setOwnership(CmContainer::kTakesOver);
    lists->add(eq->clone());
    IPtr<FMemoryStream> stream = newStream();
    {
        CmObjectArchive archive(*stream, true);
        lists->CmContainer::writeBinary(archive);
    }
    save("presets", "legacy-store", Bytes(1, '\2') + bytesOf(*stream));

    // A preset file of a folder list, as storing a key-commands preset writes it.
    fs::create_directories(folder);
    folderText.assignUtf8(folder.c_str());
    const FNPath base(folderText, kFolder);
    FPresetList* keys = pool->getPresetList(u"Key Commands", kPresetListFolder, &base);
    fs::create_directories(folder / "Presets" / "Key Commands");
    auto chosen = IPtr<FAttributes>::adopt(new FAttributes);
    chosen->setString("Key", ConstString("Ctrl+Shift+K"), true);
    chosen->setInt("Flags", 3);
    if (keys)
        keys->addPreset(chosen.get(), u"Mine", true, -1);
    std::ifstream in(folder / "Presets" / "Key Commands" / "Mine.xml", std::ios::binary);
    const Bytes preset((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (keys)
        keys->releaseList();
    fs::remove_all(folder);
    save("presets", "folder-preset", Bytes(1, '\3') + preset);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    // Stored forms name objects by their addresses: with the address space laid out the same on
    // every run, a run writes the same bytes and leaves the committed seeds unchanged.
    const int persona = personality(0xffffffff);
    if (persona != -1 && (persona & ADDR_NO_RANDOMIZE) == 0) {
        if (personality(unsigned(persona) | ADDR_NO_RANDOMIZE) != -1)
            execv("/proc/self/exe", argv);
        std::fprintf(stderr, "address randomisation stays on: the seeds that hold addresses will differ\n");
    }
    xmlSeeds();
    attributeSeeds();
    archiveSeeds();
    sharedSetSeeds();
    treeEntrySeeds();
    riffSeeds();
    riffArchiveSeeds();
    chunkListSeeds();
    resourceArchiveSeeds();
    compressionSeeds();
    textSeeds();
    imageSeeds();
    cursorSeeds();
    translationSeeds();
    skinSeeds();
    keyCommandSeeds();
    binaryFormSeeds();
    audioMemoryStreamSeeds();
    projectSeeds();
    trackBinarySeeds();
    rootBinarySeeds();
    projectFileSeeds();
    tipFileSeeds();
    mixerSettingsSeeds();
    mixerLegacySeeds();
    mixerStateSeeds();
    httpSeeds();
    audioFileSeeds();
    audioFileVariantSeeds();
    defaultsSeeds();
    portSetupSeeds();
    helpFileSeeds();
    midiSeeds();
    presetSeeds();
    timeTextSeeds();
    mixerValueTextSeeds();
    mtcSeeds();
    handOverSeeds();
    foreignDataSeeds();
    classRecordSeeds();
    classAttributeSeeds();
    arrayNodeSeeds();
    writeSeeds(argv[1]);
    return gFailures == 0 ? 0 : 1;
}
