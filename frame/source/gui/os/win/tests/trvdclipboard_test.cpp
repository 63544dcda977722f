// Tests of the clipboard object: in-process without a display, and between two connections of
// a private X server, as between two programs.
#include "gui/os/win/trvdclipboard.h"

#include "gui/os/osclipboard.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/win/tests/exchangetesting.h"
#include "gui/os/win/udataconverter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Checks that TrvdClipboard hands back the very source while its own OsClipboard holds the
// content, and a converter once the content belongs to another connection. setData takes over the
// caller's reference, while getData lends a pointer that the tests don't release. The X11 fixture
// opens two connections to one private server, so a copy on one side is read on the other as if
// from another program. The later tests go below TrvdClipboard and use OsClipboard directly, to
// check its requests, its failures and its large transfers.
IPtr<TrvdClipboard> clipboardOver(OsClipboard& system)
{
    return IPtr<TrvdClipboard>::adopt(new TrvdClipboard(system));
}

// A new source with a text, one reference for the caller.
TestDataSource* textSource(const char16_t* text)
{
    // The single reference from new is meant for setData to take over. A test that still needs the
    // source afterwards must hold a reference of its own.
    auto* source = new TestDataSource;
    source->setText(text);
    return source;
}

// A null source and one without text give the same marker, so a comparison fails with a readable
// value instead of crashing. The marker must differ from the texts the tests copy.
std::u16string textOf(IDataSource* source)
{
    String text;
    if (!source || !source->getText(text))
        return u"<none>";
    // The text may be held in another form, so it is made wide before text16() is read and the
    // length is taken.
    text.toWideString();
    return std::u16string(text.text16(), size_t(text.length()));
}

} // namespace

TEST(TrvdClipboard, DataCopiedInTheProcessReadsBackAsTheVerySource)
{
    // A null display name gives a clipboard that works inside the process, so this test needs no X
    // server.
    std::unique_ptr<OsClipboard> system = OsClipboard::open(nullptr);
    ASSERT_FALSE(system->usesDisplay());
    IPtr<TrvdClipboard> clipboard = clipboardOver(*system);
    TestDataSource* source = textSource(u"copied");
    // Constructing the pointer, unlike adopt, adds a reference. The count is then 2 after setData:
    // this one and the clipboard's. The two getData calls in between must not have raised it.
    IPtr<TestDataSource> watch(source);
    clipboard->setData(source);
    EXPECT_EQ(clipboard->getData(), static_cast<IDataSource*>(source));
    EXPECT_EQ(clipboard->getData(), static_cast<IDataSource*>(source));
    EXPECT_EQ(source->getRefCount(), 2) << "the clipboard holds the caller's reference it took over";
}

TEST(TrvdClipboard, AnEmptiedClipboardReadsAsOneEmptyConverter)
{
    // The clipboard works on this object by reference, so the system must be declared first in
    // order to be destroyed last.
    std::unique_ptr<OsClipboard> system = OsClipboard::open(nullptr);
    IPtr<TrvdClipboard> clipboard = clipboardOver(*system);
    clipboard->setData(textSource(u"gone soon"));
    clipboard->setData(nullptr);
    // Callers can use the result without a null check even when the clipboard is empty; emptiness
    // shows in the answers, with no text, no files and no bitmap.
    IDataSource* first = clipboard->getData();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->hasText());
    EXPECT_EQ(first->countFiles(), 0);
    EXPECT_EQ(first->getBitmap(), nullptr);
    CmObject* object = toCmObject(first);
    ASSERT_TRUE(object && object->isA("UDataConverter"));
    EXPECT_FALSE(static_cast<UDataConverter*>(object)->holdsSource());
    EXPECT_EQ(clipboard->getData(), first) << "the empty converter is kept";
}

TEST(TrvdClipboard, AnswersItsInterfaceAndTypeNames)
{
    std::unique_ptr<OsClipboard> system = OsClipboard::open(nullptr);
    IPtr<TrvdClipboard> clipboard = clipboardOver(*system);
    void* face = nullptr;
    ASSERT_EQ(clipboard->queryInterface(IClipboard::iid().data(), &face), kResultOk);
    EXPECT_EQ(face, static_cast<IClipboard*>(clipboard.get()));
    // A successful queryInterface gives the caller a reference, which has to be returned here or
    // the clipboard would never be freed.
    static_cast<IClipboard*>(face)->release();
    for (const char* name : {"TrvdClipboard", "CmObject", "FObject"})
        EXPECT_TRUE(clipboard->isTypeOf(name, true)) << name;
    EXPECT_EQ(&TrvdClipboard::instance(), &TrvdClipboard::instance());
}

// Two clipboards over a private X server, as of two programs; skipped where Xvfb is missing.
class TrvdClipboardOnX11 : public ::testing::Test
{
protected:
    // Skipping leaves SetUp at once and the test body does not run, but TearDown still does, so it
    // must cope with connections that were never opened.
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.start());
        first_ = OsClipboard::open(server_.name().c_str());
        second_ = OsClipboard::open(server_.name().c_str());
        ASSERT_TRUE(first_->usesDisplay());
        ASSERT_TRUE(second_->usesDisplay());
    }

    // Both connections are closed while the server is still there, since server_ is destroyed only
    // after TearDown.
    void TearDown() override
    {
        first_.reset();
        second_.reset();
    }

    PrivateXServer server_;
    std::unique_ptr<OsClipboard> first_;
    std::unique_ptr<OsClipboard> second_;
};

TEST_F(TrvdClipboardOnX11, AnotherProgramReadsTextFilesAndBitmap)
{
    IPtr<TrvdClipboard> copier = clipboardOver(*first_);
    IPtr<TrvdClipboard> paster = clipboardOver(*second_);
    auto* source = new TestDataSource;
    // Keeps the source alive for the pointer comparisons whatever the clipboard does with the
    // reference it was given.
    IPtr<TestDataSource> watch(source);
    source->setText(u"from one program \u266b");
    // The space in the name makes sure that it survives the trip through the exchanged file
    // format, and the folder part must be split off again on the reading side.
    source->addFile(u"\\tmp\\a b.wav");
    source->bitmap = makeTestPicture();
    copier->setData(source);
    // The owning side still gets its own object back, although a display is now in use.
    EXPECT_EQ(copier->getData(), static_cast<IDataSource*>(source));

    IDataSource* pasted = paster->getData();
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, static_cast<IDataSource*>(source)) << "another program's data is converted";
    EXPECT_EQ(textOf(pasted), u"from one program \u266b");
    ASSERT_EQ(pasted->countFiles(), 1);
    EXPECT_EQ(pasted->getFile(0)->getName().compare(ConstString(u"a b.wav")), 0);
    UBitmap* bitmap = pasted->getBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 3);
    EXPECT_EQ(paster->getData(), pasted) << "an unchanged clipboard gives the same converter";
    // A second request gives the same bitmap pointer, so pointers already lent out stay good while
    // the clipboard is unchanged.
    EXPECT_EQ(pasted->getBitmap(), bitmap) << "what was read is kept";
}

TEST_F(TrvdClipboardOnX11, ANewCopyOrAnotherOwnerIsSeen)
{
    IPtr<TrvdClipboard> copier = clipboardOver(*first_);
    IPtr<TrvdClipboard> paster = clipboardOver(*second_);
    copier->setData(textSource(u"first"));
    // The text is read before the next copy, because the converter is only borrowed and a changed
    // clipboard may replace it.
    IDataSource* one = paster->getData();
    EXPECT_EQ(textOf(one), u"first");
    copier->setData(textSource(u"second"));
    IDataSource* two = paster->getData();
    EXPECT_EQ(textOf(two), u"second");

    auto* mine = textSource(u"taken over");
    IPtr<TestDataSource> watch(mine);
    // Ownership moves to the second connection here. The first one must then stop answering from
    // the source it had set itself and read the new owner's content instead.
    paster->setData(mine);
    EXPECT_EQ(paster->getData(), static_cast<IDataSource*>(mine));
    IDataSource* seen = copier->getData();
    EXPECT_NE(seen, static_cast<IDataSource*>(mine));
    EXPECT_EQ(textOf(seen), u"taken over") << "the first program lost the clipboard and reads the other's";

    // Emptying has to be noticed by the other program too: it gets a source without text, not the
    // one it read last.
    paster->setData(nullptr);
    IDataSource* nothing = copier->getData();
    ASSERT_NE(nothing, nullptr);
    EXPECT_FALSE(nothing->hasText());
}

// Each copy wakes the owner's serving thread just as the other program's requests arrive; a
// request that thread reads but leaves unanswered fails the read (a lost "TIMESTAMP" answer
// shows as an identity made up without the owner's time). Many copies back and forth make
// that likely where it can happen at all.
TEST_F(TrvdClipboardOnX11, EveryRequestOfManyCopiesBackAndForthIsAnswered)
{
    constexpr int kRounds = 2000;
    // The top bit marks an identity made without the owner's time, so testing it finds a lost
    // answer even though foreignFormats succeeded.
    constexpr uint64_t kMadeUpIdentity = uint64_t(1) << 63;
    for (int i = 0; i < kRounds; ++i) {
        // Even rounds copy on the first connection and odd ones on the second, so from round 1 on
        // each copy takes the clipboard away from the side that has just served it.
        OsClipboard& owner = i % 2 == 0 ? *first_ : *second_;
        OsClipboard& reader = i % 2 == 0 ? *second_ : *first_;
        // The round number makes the texts differ, so content left over from an earlier round
        // cannot pass for the new one.
        const std::string text = "copy " + std::to_string(i);
        auto content = std::make_shared<OsClipboardContent>();
        content->formats.emplace_back("UTF8_STRING", std::vector<uint8_t>(text.begin(), text.end()));
        // setContent returns 0 on failure, so a nonzero value means that the content is on offer
        // before the other side asks.
        ASSERT_NE(owner.setContent(content), 0u);
        uint64_t identity = 0;
        std::vector<std::string> formats;
        ASSERT_TRUE(reader.foreignFormats(identity, formats)) << "copy " << i;
        ASSERT_EQ(identity & kMadeUpIdentity, 0u) << "copy " << i;
        // The list must hold just what was offered; formats that serve the exchange itself must
        // not appear in it.
        ASSERT_EQ(formats, std::vector<std::string>{"UTF8_STRING"}) << "copy " << i;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader.foreignData("UTF8_STRING", bytes)) << "copy " << i;
        ASSERT_EQ(std::string(bytes.begin(), bytes.end()), text);
    }
}

TEST_F(TrvdClipboardOnX11, AServerThatEndsLeavesBothClipboardsFailingQuietly)
{
    auto content = std::make_shared<OsClipboardContent>();
    content->formats.emplace_back("UTF8_STRING", std::vector<uint8_t>{'o', 'k'});
    ASSERT_NE(first_->setContent(content), 0u);
    // The kill gives the server no chance to say goodbye, so both sides meet a broken connection
    // in their next call and must report failure by return value.
    server_.stop(SIGKILL);
    uint64_t identity = 0;
    std::vector<std::string> formats;
    EXPECT_FALSE(second_->foreignFormats(identity, formats));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(second_->foreignData("UTF8_STRING", bytes));
    EXPECT_EQ(first_->setContent(content), 0u) << "nobody can be offered the content any more";
}

TEST_F(TrvdClipboardOnX11, FormatsTooLargeForOneRequestGoByIncrements)
{
    auto content = std::make_shared<OsClipboardContent>();
    // size_t(2) << 20 is 2,097,152 bytes, big enough that the answer has to be sent in pieces. The
    // size and last byte checked below show that the final piece arrived.
    content->formats.emplace_back("text/x-huge", std::vector<uint8_t>(size_t(2) << 20, 'x'));
    content->formats.emplace_back("UTF8_STRING", std::vector<uint8_t>{'o', 'k'});
    ASSERT_NE(first_->setContent(content), 0u);
    uint64_t identity = 0;
    std::vector<std::string> formats;
    ASSERT_TRUE(second_->foreignFormats(identity, formats));
    EXPECT_EQ(formats, (std::vector<std::string>{"text/x-huge", "UTF8_STRING"}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(second_->foreignData("text/x-huge", bytes));
    EXPECT_EQ(bytes.size(), size_t(2) << 20);
    EXPECT_EQ(bytes.back(), 'x');
    // A small format is read straight after the large one to show that the stepwise transfer left
    // nothing behind. The reused vector must be replaced, not appended to.
    ASSERT_TRUE(second_->foreignData("UTF8_STRING", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'o', 'k'}));
    EXPECT_FALSE(first_->foreignFormats(identity, formats)) << "a program's own content is not foreign to it";
}

} // namespace vorn
