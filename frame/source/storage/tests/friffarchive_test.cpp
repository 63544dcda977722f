// Tests of the RIFF archive of named objects: the file layout, the index, reading one object,
// cutting, appending and replacing objects, and damaged files.
#include "storage/friffarchive.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/fmemorystream.h"
#include "collect/cmstreamcontext.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A registered object with a number; it counts its reads, and the number kFailingWrite refuses
// to be written.
class RaNumber : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(RaNumber, CmObject)

    static constexpr int32_t kFailingWrite = -5;

    explicit RaNumber(int32_t value = 0) : value(value) {}
    // For kFailingWrite the test stops before the streamer is touched, so such an object fails
    // without writing a byte of its own.
    bool writeBinary(CmStreamContext& archive) const override
    {
        return value != kFailingWrite && archive.getStreamer().writeInt32(value);
    }
    bool readBinary(CmStreamContext& archive) override
    {
        // Counted before the read, so a read that fails is counted too.
        ++reads;
        return archive.getStreamer().readInt32(value);
    }

    int32_t value;
    // Shared by the objects of all tests, so a test takes the count first and compares the
    // difference.
    static int32_t reads;
};

int32_t RaNumber::reads = 0;
// The factory makes the object with the default 0, so the other numbers the tests expect must have
// come out of the stream.
MetaClass RaNumber::metaClass("RaNumber", [] { return static_cast<FUnknown*>(static_cast<CmObject*>(new RaNumber)); },
                              nullptr, &CmObject::metaClass);

IPtr<RaNumber> number(int32_t value) { return IPtr<RaNumber>::adopt(new RaNumber(value)); }

// Takes the whole buffer whatever the stream position; the explicit length keeps zero bytes, which
// the size fields are full of.
std::string bytesOf(const FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// A big-endian memory stream, as the project document uses, with the bytes given.
IPtr<FMemoryStream> streamOf(const std::string& bytes = std::string())
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->setByteOrder(FStreamer::kBigEndian);
    if (!bytes.empty())
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    // The write leaves the position behind the last byte; the caller gets the stream at its start.
    stream->rewind();
    return stream;
}

// Big-endian bytes built by hand.
std::string word(int32_t value)
{
    // Shifting the unsigned value keeps the bit pattern of negative numbers: word(-1) is four
    // bytes 0xFF, word(40) is 00 00 00 28.
    const uint32_t v = uint32_t(value);
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// A length word and then the characters, with no terminating zero: text("Version") is 4 + 7 = 11
// bytes.
std::string text(const std::string& s) { return word(int32_t(s.size())) + s; }
// No padding byte follows data of odd length. The ROOT chunk of "Version" and "RaNumber" has 11 +
// 12 = 23 data bytes and is 31 bytes long with its identifier and size.
std::string chunk(const char* identifier, const std::string& data)
{
    return std::string(identifier, 4) + word(int32_t(data.size())) + data;
}
// The size field counts the chunks alone, not the twelve header bytes: with one chunk of 31 bytes
// the file has 43 and the field says 31. A sizeAdjust other than 0 makes the field disagree with
// the chunks.
std::string riff(const char* form, const std::string& chunks, int32_t sizeAdjust = 0)
{
    return "RIFF" + word(int32_t(chunks.size()) + sizeAdjust) + std::string(form, 4) + chunks;
}

// A file written by the archive with the objects of the names and numbers given.
std::string writtenArchive(const std::vector<std::pair<const char*, int32_t>>& objects)
{
    IPtr<FMemoryStream> stream = streamOf();
    // Holds a reference to each object until the write is done. It is declared before the archive,
    // so the objects also outlive it.
    std::vector<IPtr<RaNumber>> keep;
    FRiffArchive archive(*stream);
    for (const auto& [name, value] : objects) {
        keep.push_back(number(value));
        EXPECT_TRUE(archive.addObject(ConstString(name), keep.back().get()));
    }
    EXPECT_TRUE(archive.writeArchive(FRiffArchive::kProjectForm));
    return bytesOf(*stream);
}

// A missing or unreadable object gives INT32_MIN, a number that no test stores. getObject hands
// the caller a reference, so the value is copied out before the release. The cast relies on the
// archives here holding nothing but RaNumber objects.
int32_t valueOf(FRiffArchive& archive, const char* name)
{
    CmObject* object = archive.getObject(ConstString(name));
    if (!object)
        return INT32_MIN;
    const int32_t value = static_cast<RaNumber*>(object)->value;
    object->release();
    return value;
}

std::vector<std::u16string> namesOf(const FRiffArchive& archive)
{
    std::vector<std::u16string> names;
    // The loop must stay below the count: past the end getEntryName gives null, from which no
    // string can be built.
    for (int32_t i = 0; i < archive.getEntryCount(); ++i)
        names.emplace_back(archive.getEntryName(i));
    return names;
}

// A file in a temporary folder opened for reading and writing, big-endian.
class ArchiveFile
{
public:
    explicit ArchiveFile(const std::string& content)
    {
        temp_.write("song.vorn", content);
        stream_ = FNFileSystem::instance().openStream(temp_.path("song.vorn"), kStreamRead | kStreamWrite, nullptr);
        EXPECT_NE(stream_, nullptr);
        if (stream_)
            stream_->setByteOrder(FStreamer::kBigEndian);
    }
    // The stream is closed in the destructor's body, before the member temp_ is destroyed.
    ~ArchiveFile() { close(); }
    FStream& stream() { return *stream_; }
    // Closes the stream before reading the file back, so it has to be the last use: stream() has
    // nothing to return afterwards.
    std::string bytes()
    {
        close();
        return temp_.read("song.vorn");
    }

private:
    void close()
    {
        if (stream_)
            FNFileSystem::instance().closeStream(stream_);
        // Cleared so that the destructor does not close the stream a second time after bytes().
        stream_ = nullptr;
    }
    TempFolder temp_;
    FStream* stream_ = nullptr;
};

TEST(FRiffArchive, AnArchiveWithoutObjectsIsTwelveBytesWithSizeZero)
{
    IPtr<FMemoryStream> stream = streamOf();
    FRiffArchive archive(*stream);
    ASSERT_TRUE(archive.writeArchive(FRiffArchive::kProjectForm));
    EXPECT_EQ(bytesOf(*stream), riff("PRVK", ""));
    // An empty archive is a valid one: success with no entries, unlike the false that a damaged
    // file gives.
    EXPECT_TRUE(archive.readIndex(FRiffArchive::kProjectForm));
    EXPECT_EQ(archive.getEntryCount(), 0);
}

TEST(FRiffArchive, EachObjectIsARootChunkWithItsNamesAndAnArchChunkWithTheObject)
{
    const std::string file = writtenArchive({{"Version", 7}, {"Arrangement1", 42}});
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(4, 4), word(int32_t(file.size()) - 12));
    EXPECT_EQ(file.substr(8, 4), "PRVK");
    const std::string firstRoot = chunk("ROOT", text("Version") + text("RaNumber"));
    EXPECT_EQ(file.substr(12, firstRoot.size()), firstRoot);
    // The first ROOT chunk takes 31 bytes, so the object's data has to start at 12 + 31 = 43, with
    // nothing in between.
    EXPECT_EQ(file.substr(12 + firstRoot.size(), 4), "ARCH");

    IPtr<FMemoryStream> stream = streamOf(file);
    FRiffArchive archive(*stream);
    ASSERT_TRUE(archive.readIndex(FRiffArchive::kProjectForm));
    EXPECT_EQ(namesOf(archive), (std::vector<std::u16string>{u"Version", u"Arrangement1"}));
    EXPECT_EQ(std::u16string(archive.getEntryClassName(1)), u"RaNumber");
    EXPECT_EQ(archive.getEntryName(2), nullptr);
    EXPECT_EQ(archive.getEntryClassName(-1), nullptr);
    // The objects are asked for in the reverse of their file order, so each read has to go to the
    // position kept in the index.
    EXPECT_EQ(valueOf(archive, "Arrangement1"), 42);
    EXPECT_EQ(valueOf(archive, "Version"), 7);
    EXPECT_EQ(archive.findEntry(ConstString("version")), -1) << "names compare exactly";
    EXPECT_EQ(archive.getObject(ConstString("version")), nullptr);
    EXPECT_FALSE(archive.readIndex(0x504F4F4C)) << "another form type";
}

TEST(FRiffArchive, ASecondRequestGivesTheSameObjectWithoutReadingAgain)
{
    IPtr<FMemoryStream> stream = streamOf(writtenArchive({{"Devices", 3}}));
    FRiffArchive archive(*stream);
    ASSERT_TRUE(archive.readIndex(FRiffArchive::kProjectForm));
    const int32_t readsBefore = RaNumber::reads;
    CmObject* first = archive.getObject(ConstString("Devices"));
    ASSERT_NE(first, nullptr);
    // The first caller lets go before the second asks: the object must still be there.
    first->release();
    CmObject* second = archive.getObject(ConstString("Devices"));
    // The same pointer after the first release shows that the archive holds a reference of its own
    // to an object it has read.
    ASSERT_EQ(second, first);
    EXPECT_EQ(static_cast<RaNumber*>(second)->value, 3);
    EXPECT_EQ(RaNumber::reads, readsBefore + 1);
    second->release();
}

TEST(FRiffArchive, ASizeFieldOfTheFileLengthMinusEightReadsTheSame)
{
    std::string file = writtenArchive({{"Version", 1}, {"Metadata", 2}});
    // The archive writes the length minus twelve. The field is raised by four here, which is the
    // usual RIFF count that includes the form word.
    file.replace(4, 4, word(int32_t(file.size()) - 8));
    IPtr<FMemoryStream> stream = streamOf(file);
    FRiffArchive archive(*stream);
    ASSERT_TRUE(archive.readIndex(FRiffArchive::kProjectForm));
    EXPECT_EQ(namesOf(archive), (std::vector<std::u16string>{u"Version", u"Metadata"}));
    EXPECT_EQ(valueOf(archive, "Metadata"), 2);
}

TEST(FRiffArchive, OtherChunksAreSkippedAndOnlyTheArchRightBehindARootBelongsToIt)
{
    // Without the twelve header bytes this is a ROOT chunk and its ARCH chunk, ready to be placed
    // among others.
    const std::string object = writtenArchive({{"Version", 9}}).substr(12);
    const std::string root = chunk("ROOT", text("Lost") + text("RaNumber"));
    const std::string arch = object.substr(object.find("ARCH"));
    // Even a JUNK chunk without data separates "Lost" from the ARCH chunk. The name is still
    // indexed, but the object cannot be read, and the stray ARCH chunk does not spoil the file.
    const std::string file = riff("PRVK", chunk("JUNK", "abcd") + object + root + chunk("JUNK", "") + arch);
    IPtr<FMemoryStream> stream = streamOf(file);
    FRiffArchive archive(*stream);
    ASSERT_TRUE(archive.readIndex(FRiffArchive::kProjectForm));
    EXPECT_EQ(namesOf(archive), (std::vector<std::u16string>{u"Version", u"Lost"}));
    EXPECT_EQ(valueOf(archive, "Version"), 9);
    EXPECT_EQ(archive.getObject(ConstString("Lost")), nullptr) << "its data does not follow its names";
}

TEST(FRiffArchive, DamagedFilesAreRefused)
{
    const std::string names = text("Version") + text("RaNumber");
    // The false lengths go well past what is there: 200 in a chunk of 11 data bytes, 1000 with 23
    // bytes left in the file, and a header size of 71 over 31 bytes of chunks. An ARCH chunk
    // before the first ROOT is refused, while one merely cut off from its ROOT is skipped.
    const struct
    {
        const char* what;
        std::string file;
    } cases[] = {
        {"another first word", "RIFX" + riff("PRVK", chunk("ROOT", names)).substr(4)},
        {"too short for a header", std::string("RIFF\0\0", 6)},
        {"data before any name", riff("PRVK", chunk("ARCH", word(0)))},
        {"a negative name length", riff("PRVK", chunk("ROOT", word(-1) + text("RaNumber")))},
        {"a name past its chunk", riff("PRVK", chunk("ROOT", word(200) + "Version"))},
        {"a class name past its chunk", riff("PRVK", chunk("ROOT", text("Version") + word(50) + "Ra"))},
        {"a chunk past the file", riff("PRVK", "ROOT" + word(1000) + names)},
        {"a size past the chunks", riff("PRVK", chunk("ROOT", names), 40)},
    };
    for (const auto& c : cases) {
        IPtr<FMemoryStream> stream = streamOf(c.file);
        FRiffArchive archive(*stream);
        EXPECT_FALSE(archive.readIndex(FRiffArchive::kProjectForm)) << c.what;
        // Some cases hold a sound ROOT chunk ahead of the fault, so entries found before the
        // failure must not stay in the index.
        EXPECT_EQ(archive.getEntryCount(), 0) << c.what;
    }
}

TEST(FRiffArchive, EveryTruncationOfAFileIsRefused)
{
    const std::string file = writtenArchive({{"Version", 1}, {"Arrangement1", 2}});
    // A cut may fall exactly between two chunks, where only the header's size shows the loss. With
    // four bytes missing the field equals the length minus eight, which is accepted elsewhere, so
    // there the last chunk's own size has to reveal the cut.
    for (size_t length = 13; length < file.size(); ++length) {
        IPtr<FMemoryStream> stream = streamOf(file.substr(0, length));
        FRiffArchive archive(*stream);
        EXPECT_FALSE(archive.readIndex(FRiffArchive::kProjectForm)) << length;
    }
}

TEST(FRiffArchive, AFailedWriteLeavesNoReadableArchive)
{
    IPtr<FMemoryStream> stream = streamOf();
    IPtr<RaNumber> good = number(1);
    IPtr<RaNumber> bad = number(RaNumber::kFailingWrite);
    {
        FRiffArchive archive(*stream);
        archive.addObject(ConstString("Version"), good.get());
        // The failing object comes second, so the first has a chance to be written before the
        // failure.
        archive.addObject(ConstString("Devices"), bad.get());
        EXPECT_FALSE(archive.writeArchive(FRiffArchive::kProjectForm));
    }
    FRiffArchive reader(*stream);
    EXPECT_FALSE(reader.readIndex(FRiffArchive::kProjectForm)) << "a partial file must not read as an empty archive";
    EXPECT_FALSE(FRiffArchive(*stream).addObject(ConstString("Null"), nullptr));
}

TEST(FRiffArchive, RewritingAFileLeavesNoOldBytesBehind)
{
    ArchiveFile file(writtenArchive({{"Version", 1}, {"Arrangement1", 2}, {"Devices", 3}}));
    IPtr<RaNumber> only = number(5);
    FRiffArchive archive(file.stream());
    // readIndex is not called, and the file's old objects are not carried over: the archive writes
    // just what was added to it.
    archive.addObject(ConstString("Version"), only.get());
    ASSERT_TRUE(archive.writeArchive(FRiffArchive::kProjectForm));
    // Comparing all the bytes catches a leftover tail as well as a wrong size field.
    EXPECT_EQ(file.bytes(), writtenArchive({{"Version", 5}}));
}

TEST(FRiffArchive, RemovingFromAFileCutsTheObjectsChunksOut)
{
    ArchiveFile file(writtenArchive({{"Version", 1}, {"Arrangement1", 2}, {"Devices", 3}}));
    {
        FRiffArchive archive(file.stream());
        // No readIndex is needed first; removeObject finds the object's chunks in the file by
        // itself.
        ASSERT_TRUE(archive.removeObject(ConstString("Arrangement1")));
        EXPECT_EQ(archive.getEntryCount(), 0) << "the positions are stale: the index is emptied";
        EXPECT_FALSE(archive.removeObject(ConstString("Arrangement1")));
        ASSERT_TRUE(archive.readIndex(FRiffArchive::kProjectForm));
        EXPECT_EQ(namesOf(archive), (std::vector<std::u16string>{u"Version", u"Devices"}));
        EXPECT_EQ(valueOf(archive, "Devices"), 3);
    }
    EXPECT_EQ(file.bytes(), writtenArchive({{"Version", 1}, {"Devices", 3}}));
}

TEST(FRiffArchive, RemovingFromAMemoryStreamMovesTheBytesButReportsFalse)
{
    IPtr<FMemoryStream> stream = streamOf(writtenArchive({{"Version", 1}, {"Devices", 3}}));
    // False does not mean that nothing changed here: the chunks of "Devices" have already moved up
    // over those of "Version".
    EXPECT_FALSE(FRiffArchive::removeObjectFromStream(stream.get(), ConstString("Version")));
    const std::string kept = writtenArchive({{"Devices", 3}}).substr(12);
    // Compares the moved chunks alone. The header and whatever lies behind the moved bytes are
    // left out of the check.
    EXPECT_EQ(bytesOf(*stream).substr(12, kept.size()), kept);
}

TEST(FRiffArchive, AppendingAPresentNameFailsAndLeavesTheFileUnchanged)
{
    const std::string original = writtenArchive({{"Version", 1}});
    ArchiveFile file(original);
    IPtr<RaNumber> other = number(8);
    EXPECT_FALSE(FRiffArchive::addObjectToStream(&file.stream(), ConstString("Version"), other.get()));
    EXPECT_TRUE(FRiffArchive::addObjectToStream(&file.stream(), ConstString("Metadata"), other.get()));
    // Equality with a freshly written archive shows two things: the refused append left no trace,
    // and the successful one also updated the size in the header.
    EXPECT_EQ(file.bytes(), writtenArchive({{"Version", 1}, {"Metadata", 8}}));
}

TEST(FRiffArchive, ReplacingRemovesTheOldChunksAndAppendsTheNewOnesAtTheEnd)
{
    ArchiveFile file(writtenArchive({{"Version", 1}, {"Devices", 3}}));
    IPtr<RaNumber> fresh = number(11);
    ASSERT_TRUE(FRiffArchive::replaceObjectInStream(&file.stream(), ConstString("Version"), fresh.get()));
    CmObject* read = FRiffArchive::readObjectFromStream(&file.stream(), ConstString("Version"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<RaNumber*>(read)->value, 11);
    read->release();
    // "Version" was first and is now last, so a replacement changes the order of the entries.
    EXPECT_EQ(file.bytes(), writtenArchive({{"Devices", 3}, {"Version", 11}}));
}

TEST(FRiffArchive, ANullStreamGivesNullAndFalse)
{
    // A valid object, so that the null stream is the one reason to refuse.
    IPtr<RaNumber> object = number(1);
    EXPECT_EQ(FRiffArchive::readObjectFromStream(nullptr, ConstString("Version")), nullptr);
    EXPECT_FALSE(FRiffArchive::removeObjectFromStream(nullptr, ConstString("Version")));
    EXPECT_FALSE(FRiffArchive::addObjectToStream(nullptr, ConstString("Version"), object.get()));
    EXPECT_FALSE(FRiffArchive::replaceObjectInStream(nullptr, ConstString("Version"), object.get()));
}

} // namespace
} // namespace vorn
