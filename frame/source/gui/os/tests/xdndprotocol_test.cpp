// Tests of the XDND state machines on recorded messages: the target's answers to enter,
// position, leave and drop, reading the drag's data, and the source's messages as its pointer
// moves over other programs' windows.
#include "gui/os/xdndprotocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// Small made-up numbers serve as the atoms, so the state machines run without an X server. They
// differ from each other, from the data types' atoms (200 to 203), from the window ids (0x500 is
// 1280) and from the 999 and 9999 that tests use as unknown values. Keep new atoms just as
// distinct, or a message could match the wrong type.
XdndAtoms testAtoms()
{
    XdndAtoms a;
    a.aware = 100;
    a.enter = 101;
    a.position = 102;
    a.status = 103;
    a.leave = 104;
    a.drop = 105;
    a.finished = 106;
    a.typeList = 107;
    a.actionList = 108;
    a.actionCopy = 110;
    a.actionMove = 111;
    a.actionLink = 112;
    return a;
}

constexpr unsigned long kOwn = 0x500;     // our top-level window
constexpr unsigned long kSource = 0x900;  // the other program's source window
// Atoms of the data types a drag offers. TargetHost::names maps each to its text, so a new one
// needs an entry there before its format shows a name.
constexpr unsigned long kUriList = 200;
constexpr unsigned long kUtf8 = 201;
constexpr unsigned long kPng = 202;
constexpr unsigned long kRtf = 203;

// Builds a message as the target receives it, with the source's window in d0. An enter has the
// version in the top byte of d1 (5L << 24) and up to three types in d2 to d4, where 0 is an empty
// slot. A position has the point in d2, the time in d3 and the proposed action in d4; a drop has
// its time in d2.
XdndMessage msg(unsigned long type, long d0, long d1 = 0, long d2 = 0, long d3 = 0, long d4 = 0)
{
    XdndMessage m;
    m.window = kOwn;
    m.type = type;
    m.data[0] = d0;
    m.data[1] = d1;
    m.data[2] = d2;
    m.data[3] = d3;
    m.data[4] = d4;
    return m;
}

// A screen point in one word, x in the upper 16 bits and y in the lower: packed(640, 410) is 640 *
// 65536 + 410 = 41943450. The y is not masked, so both values must lie in 0 to 65535; a negative y
// would overwrite the bits of x.
long packed(int32_t x, int32_t y)
{
    return long(uint32_t(x) << 16 | uint32_t(y));
}

// Records what the target asks of the program and answers with effects the test sets beforehand.
// It keeps the drag's data in lastData beyond the drag, which lets a test check that data held too
// long can no longer be read.
struct Receiver : OsDropReceiver
{
    uint32_t dragMove(OsWindow* window, const std::shared_ptr<OsDragData>& data, Point screen,
                      uint32_t allowed) override
    {
        moves.push_back(screen);
        windows.push_back(window);
        allowedSeen.push_back(allowed);
        lastData = data;
        // Off by default, so that positions cause no conversion and the first one a test sees is
        // that of the drop, with the drop's time stamp.
        if (readDuringMove && data) {
            std::vector<uint8_t> bytes;
            readOk = data->data("text/uri-list", bytes);
            readBytes.assign(bytes.begin(), bytes.end());
        }
        return answer;
    }
    void dragLeave() override { ++leaves; }
    uint32_t drop(uint32_t allowed) override
    {
        ++drops;
        dropAllowed = allowed;
        // Runs before the data is read: the read below then shows whether the data survived what
        // the nested loop handled. If the function throws, the drop is already counted, but
        // nothing is read and no effect is returned.
        if (duringDrop)
            duringDrop();
        if (lastData) {
            std::vector<uint8_t> bytes;
            readOk = lastData->data("text/uri-list", bytes);
            readBytes.assign(bytes.begin(), bytes.end());
        }
        return dropAnswer;
    }

    // Answers to a position and to the drop are set apart from each other, so that a test can
    // accept a copy and then have the drop report something else.
    uint32_t answer = OsDropEffect::kCopy;
    uint32_t dropAnswer = OsDropEffect::kCopy;
    bool readDuringMove = false;
    // What a nested loop run by the drop handles.
    std::function<void()> duringDrop;
    std::vector<Point> moves;
    std::vector<OsWindow*> windows;
    std::vector<uint32_t> allowedSeen;
    std::shared_ptr<OsDragData> lastData;
    int leaves = 0;
    int drops = 0;
    uint32_t dropAllowed = 0;
    bool readOk = false;
    std::string readBytes;
};

// Plays the X server and the program's windows for the target: it logs what is sent and asked, and
// answers from the fields below. Tests declare it before the target that calls it, so that it is
// destroyed after it.
struct TargetHost : XdndTargetHost
{
    void send(const XdndMessage& message) override { sent.push_back(message); }
    // The window asked is noted, which stays 0 as long as the list is not read.
    std::vector<unsigned long> readTypeList(unsigned long source) override
    {
        typeListReadFrom = source;
        return typeList;
    }
    std::vector<unsigned long> readActionList(unsigned long source) override
    {
        actionListReadFrom = source;
        return actionList;
    }
    std::string atomName(unsigned long atom) override
    {
        auto it = names.find(atom);
        return it == names.end() ? std::string() : it->second;
    }
    OsWindow* windowAt(Point screen) override
    {
        atPoints.push_back(screen);
        return window;
    }
    // The request is logged before the payload is looked up, so failed conversions count too. That
    // is how tests tell a format that was never asked for from one that was asked for and not
    // delivered.
    bool convert(const std::string& format, unsigned long time, std::vector<uint8_t>& bytes) override
    {
        conversions.push_back({format, time});
        auto it = payloads.find(format);
        if (it == payloads.end())
            return false;
        bytes.assign(it->second.begin(), it->second.end());
        return true;
    }
    OsDropReceiver* receiver() override { return hasReceiver ? &drops : nullptr; }
    void watchSource(unsigned long source) override { watched.push_back(source); }

    std::vector<XdndMessage> sent;
    std::vector<unsigned long> typeList;
    unsigned long typeListReadFrom = 0;
    // The source's XdndActionList, empty where it writes none.
    std::vector<unsigned long> actionList;
    unsigned long actionListReadFrom = 0;
    // The source windows asked to be watched, in order (0: none).
    std::vector<unsigned long> watched;
    std::map<unsigned long, std::string> names = {
        {kUriList, "text/uri-list"}, {kUtf8, "UTF8_STRING"}, {kPng, "image/png"}, {kRtf, "text/rtf"}};
    // Only the file list has contents by default. A test that must see another format delivered,
    // or see it withheld for a reason other than missing contents, adds it here.
    std::map<std::string, std::string> payloads = {{"text/uri-list", "file:///tmp/a%20b.wav\r\n"}};
    std::vector<std::pair<std::string, unsigned long>> conversions;
    std::vector<Point> atPoints;
    // A mark to compare with and no more: there is no window behind the address, so nothing may
    // dereference it.
    OsWindow* window = reinterpret_cast<OsWindow*>(0x1234);
    Receiver drops;
    bool hasReceiver = true;
};

} // namespace

// Follows one drag from enter to finished. The replies gather in host.sent in order, so index 0 is
// the first status, 1 the second and 2 the finished message.
TEST(XdndTarget, EnterPositionDropAcceptsReadsTheDataAtTheDropTimeAndFinishes)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    XdndTarget target(a, host);
    // Version 5 with the lowest bit clear: the types stand in the message itself. Two of the three
    // slots are filled and the empty one adds no format.
    ASSERT_TRUE(target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList, kUtf8, 0)));
    ASSERT_TRUE(target.isActive());
    ASSERT_NE(target.data(), nullptr);
    EXPECT_EQ(target.data()->formats(), (std::vector<std::string>{"text/uri-list", "UTF8_STRING"}));
    EXPECT_TRUE(host.sent.empty()) << "enter is not answered";

    // Only a move is proposed and the host lists no further actions, so the receiver may only
    // move. Its default answer is a copy, hence the refusal: in the status, bit 0 means accepted
    // and bit 1 that further positions are wanted, which makes 2 here and 3 once the drag is
    // accepted.
    ASSERT_TRUE(target.handle(kOwn, msg(a.position, kSource, 0, packed(640, 410), 1111, long(a.actionMove))));
    ASSERT_EQ(host.drops.moves.size(), 1u);
    EXPECT_EQ(host.drops.moves[0], Point(640, 410));
    EXPECT_EQ(host.drops.windows[0], host.window);
    EXPECT_EQ(host.atPoints.back(), Point(640, 410));
    EXPECT_EQ(host.drops.allowedSeen[0], OsDropEffect::kMove);
    // The receiver's copy is not among what the source offers: refused.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].window, kSource);
    EXPECT_EQ(host.sent[0].type, a.status);
    EXPECT_EQ(host.sent[0].data[0], long(kOwn));
    EXPECT_EQ(host.sent[0].data[1], 2) << "not accepted, positions wanted everywhere";
    EXPECT_EQ(host.sent[0].data[4], 0);

    // The receiver answers a copy as it did before. What turns the refusal into an acceptance is
    // the position below, which now proposes a copy.
    host.drops.answer = OsDropEffect::kCopy;
    target.handle(kOwn, msg(a.position, kSource, 0, packed(650, 420), 2222, long(a.actionCopy)));
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].data[1], 3) << "accepted";
    EXPECT_EQ(host.sent[1].data[4], long(a.actionCopy));

    // The drop names no action, so the effect allowed is the one from the last position. It does
    // bring its own time, 3333, and the data must be asked for with that and not with the
    // position's 2222.
    ASSERT_TRUE(target.handle(kOwn, msg(a.drop, kSource, 0, 3333)));
    EXPECT_EQ(host.drops.drops, 1);
    EXPECT_EQ(host.drops.dropAllowed, OsDropEffect::kCopy);
    EXPECT_TRUE(host.drops.readOk);
    EXPECT_EQ(host.drops.readBytes, "file:///tmp/a%20b.wav\r\n");
    ASSERT_EQ(host.conversions.size(), 1u);
    EXPECT_EQ(host.conversions[0].first, "text/uri-list");
    EXPECT_EQ(host.conversions[0].second, 3333u) << "read with the drop's time stamp";
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[2].type, a.finished);
    EXPECT_EQ(host.sent[2].window, kSource);
    EXPECT_EQ(host.sent[2].data[0], long(kOwn));
    EXPECT_EQ(host.sent[2].data[1], 1);
    EXPECT_EQ(host.sent[2].data[2], long(a.actionCopy));
    EXPECT_FALSE(target.isActive());

    // The data that the receiver kept cannot be read once the drag is over.
    std::vector<uint8_t> bytes;
    // This format was offered but not read during the drag, so no earlier result could answer it.
    // The host has no contents for it and would refuse as well; the unchanged count of conversions
    // is what proves it was not asked.
    EXPECT_FALSE(host.drops.lastData->data("UTF8_STRING", bytes));
    EXPECT_EQ(host.conversions.size(), 1u);
}

// The receiver reads the file list at both positions. The first read converts it with time 10, the
// second at time 20 gets the kept bytes, so one conversion is logged for the two reads.
TEST(XdndTarget, DataIsConvertedOncePerFormatAndUnofferedFormatsAreNotAsked)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    host.drops.readDuringMove = true;
    XdndTarget target(a, host);
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList, 0, 0));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(1, 2), 10, long(a.actionCopy)));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(3, 4), 20, long(a.actionCopy)));
    EXPECT_TRUE(host.drops.readOk);
    ASSERT_EQ(host.conversions.size(), 1u) << "the second read is answered from what was read";
    EXPECT_EQ(host.conversions[0].second, 10u) << "read with the position's time stamp";
    std::vector<uint8_t> bytes;
    // The host knows this type's name, but the enter did not list it. The data answers false by
    // itself, without a request to the source.
    EXPECT_FALSE(target.data()->data("image/png", bytes));
    EXPECT_EQ(host.conversions.size(), 1u);
}

TEST(XdndTarget, MoreThanThreeTypesComeFromTheTypeList)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    host.typeList = {kRtf, kPng, kUtf8, kUriList};
    XdndTarget target(a, host);
    // The lowest bit beside the version says that there are more types than the message holds. Its
    // three slots lack kUriList, so finding that format, in the list's order, shows that the list
    // was read from the source's window.
    target.handle(kOwn, msg(a.enter, kSource, (5L << 24) | 1, kRtf, kPng, kUtf8));
    EXPECT_EQ(host.typeListReadFrom, kSource);
    ASSERT_NE(target.data(), nullptr);
    EXPECT_EQ(target.data()->formats(),
              (std::vector<std::string>{"text/rtf", "image/png", "UTF8_STRING", "text/uri-list"}));
}

// The result of handle() tells whether the message belongs to the protocol, not whether it had an
// effect: 999 gives false, while an enter of version 6 gives true and still starts no drag. The
// position that follows it finds no drag and gets no status.
TEST(XdndTarget, NewerPeersStrangersAndOtherMessagesArePassedOver)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    XdndTarget target(a, host);
    EXPECT_FALSE(target.handle(kOwn, msg(999, kSource))) << "not a protocol message";
    EXPECT_TRUE(target.handle(kOwn, msg(a.enter, kSource, 6L << 24, kUriList)));
    EXPECT_FALSE(target.isActive()) << "a newer version is refused";
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
    EXPECT_TRUE(host.sent.empty());

    // A valid enter makes kSource the drag's source. Messages that name 0x777 instead must neither
    // move, drop nor end this drag, which is still active at the end.
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, 0x777, 0, packed(5, 5), 1, long(a.actionCopy)));
    target.handle(kOwn, msg(a.drop, 0x777, 0, 1));
    target.handle(kOwn, msg(a.leave, 0x777));
    EXPECT_TRUE(host.sent.empty()) << "another source's messages are not answered";
    EXPECT_TRUE(host.drops.moves.empty());
    EXPECT_EQ(host.drops.leaves, 0);
    EXPECT_TRUE(target.isActive());
}

TEST(XdndTarget, LeaveAndARefusedDropEndTheDragWithoutADrop)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    XdndTarget target(a, host);
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
    target.handle(kOwn, msg(a.leave, kSource));
    EXPECT_EQ(host.drops.leaves, 1);
    EXPECT_FALSE(target.isActive());

    // The receiver refuses the position, so the drop does not reach it: it is told of a leave
    // instead, which makes two with the one above. The source still gets a finished message, since
    // it waits for one after sending a drop.
    host.drops.answer = OsDropEffect::kNone;
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
    host.sent.clear();
    target.handle(kOwn, msg(a.drop, kSource, 0, 2));
    EXPECT_EQ(host.drops.drops, 0);
    EXPECT_EQ(host.drops.leaves, 2);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, a.finished);
    EXPECT_EQ(host.sent[0].data[1], 0) << "not accepted";
    EXPECT_EQ(host.sent[0].data[2], 0);

    // Without a receiver every position is refused.
    host.hasReceiver = false;
    host.sent.clear();
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].data[1], 2);
}

// A file manager dragging with Shift held proposes a move and lists the other actions it
// offers: the copy that drops from other programs make is among them.
TEST(XdndTarget, ASourceThatProposesAMoveAndListsACopyIsAnsweredWithTheCopy)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    XdndTarget target(a, host);
    // The list adds to the proposed action: with a move proposed, the listed copy becomes allowed
    // too, while the link does not. The receiver answers a copy, so the status names the copy and
    // not the action proposed.
    host.actionList = {a.actionMove, a.actionCopy, a.actionLink};
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionMove)));
    EXPECT_EQ(host.actionListReadFrom, kSource);
    ASSERT_EQ(host.drops.allowedSeen.size(), 1u);
    EXPECT_EQ(host.drops.allowedSeen[0], OsDropEffect::kMove | OsDropEffect::kCopy)
        << "the listed link is none the user asked for";
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].data[1], 3) << "accepted";
    EXPECT_EQ(host.sent[0].data[4], long(a.actionCopy));

    target.handle(kOwn, msg(a.drop, kSource, 0, 9));
    EXPECT_EQ(host.drops.drops, 1);
    // Only the copy's bit is compared, so the test leaves open whether the drop also still allows
    // the move.
    EXPECT_EQ(host.drops.dropAllowed & OsDropEffect::kCopy, OsDropEffect::kCopy);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].type, a.finished);
    EXPECT_EQ(host.sent[1].data[1], 1);
    EXPECT_EQ(host.sent[1].data[2], long(a.actionCopy));

    // A receiver whose drop answers a move where the copy was accepted performed nothing the
    // source was told of: no move reaches it (after which it would delete what it dragged).
    host.drops.dropAnswer = OsDropEffect::kMove;
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionMove)));
    target.handle(kOwn, msg(a.drop, kSource, 0, 10));
    // Each of the two drags has sent a status and a finished message, so index 3 is the second
    // drag's finished.
    ASSERT_EQ(host.sent.size(), 4u);
    EXPECT_EQ(host.sent[3].type, a.finished);
    EXPECT_EQ(host.sent[3].data[1], 0);
    EXPECT_EQ(host.sent[3].data[2], 0);

    // Proposing a copy, the source's listed move is not allowed.
    host.drops.allowedSeen.clear();
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
    ASSERT_EQ(host.drops.allowedSeen.size(), 1u);
    EXPECT_EQ(host.drops.allowedSeen[0], OsDropEffect::kCopy);
}

// A file manager that is killed while it drags over the program sends neither its leave nor its
// drop: its window's destruction ends the drag, once it is watched.
TEST(XdndTarget, TheSourceWindowGoingEndsTheDragAsItsLeaveWouldButNotADropUnderWay)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    XdndTarget target(a, host);
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    // The watch begins with the enter, before any position, so a source that dies straight after
    // entering is noticed too. When the drag ends, window 0 is passed to stop the watch.
    EXPECT_EQ(host.watched, std::vector<unsigned long>{kSource});
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
    target.sourceGone(kSource + 1);
    EXPECT_TRUE(target.isActive()) << "another window";
    target.sourceGone(kSource);
    EXPECT_FALSE(target.isActive());
    EXPECT_EQ(host.drops.leaves, 1);
    EXPECT_EQ(host.watched, (std::vector<unsigned long>{kSource, 0}));
    std::vector<uint8_t> bytes;
    ASSERT_NE(host.drops.lastData, nullptr);
    EXPECT_FALSE(host.drops.lastData->data("text/uri-list", bytes)) << "the drag's data is let go";

    // A source going while its drop's receiver runs: the drop ends the drag once, by itself.
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
    // Reports the source's end from inside the receiver's drop. The leave count stays at the 1
    // from the first drag, and the finished message and the end of the watch come once the drop
    // has returned.
    host.drops.duringDrop = [&] { target.sourceGone(kSource); };
    target.handle(kOwn, msg(a.drop, kSource, 0, 9));
    EXPECT_EQ(host.drops.drops, 1);
    EXPECT_EQ(host.drops.leaves, 1);
    EXPECT_FALSE(target.isActive());
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent.back().type, a.finished);
    EXPECT_EQ(host.watched.back(), 0u);
}

// The version in the enter decides how the later messages are read and answered. Here the position
// carries a move, yet the receiver is offered a copy, and the finished message keeps its accepted
// bit clear although the drop was delivered.
TEST(XdndTarget, OlderSourcesAreAnsweredInTheirVersion)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    XdndTarget target(a, host);
    // Version 1 names no action: a copy is meant.
    target.handle(kOwn, msg(a.enter, kSource, 1L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionMove)));
    ASSERT_EQ(host.drops.allowedSeen.size(), 1u);
    EXPECT_EQ(host.drops.allowedSeen[0], OsDropEffect::kCopy);
    target.handle(kOwn, msg(a.drop, kSource, 0, 9));
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].type, a.finished);
    EXPECT_EQ(host.sent[1].data[1], 0) << "the accepted bit belongs to version 5";
    EXPECT_EQ(host.drops.drops, 1);
}

// A receiver may run an event loop inside its drop, for example for a dialog, and further messages
// then reach the target before handle() has returned. Each case feeds one such message in and
// checks that the drop under way keeps its source, version and data; activeAfter is the source
// expected afterwards, 0 for none.
TEST(XdndTarget, TheDropIsFinishedOnceToItsSourceAndKeepsItsDataWhenANestedLoopEndsItDropsAgainOrEntersAnother)
{
    constexpr unsigned long kOther = 0xA00;
    const XdndAtoms a = testAtoms();
    struct Case
    {
        const char* name;
        XdndMessage nested;
        unsigned long activeAfter;
    };
    const Case cases[] = {
        {"another source enters", msg(a.enter, kOther, 2L << 24, kUtf8), kOther},
        {"the source leaves", msg(a.leave, kSource), 0},
        {"the source drops again", msg(a.drop, kSource, 0, 3), 0},
    };
    for (const Case& c : cases) {
        TargetHost host;
        // With contents in the host for this format, the failing read at the end can only come
        // from the drag being over.
        host.payloads["UTF8_STRING"] = "text";
        XdndTarget target(a, host);
        target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList, kUtf8));
        target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
        host.sent.clear();
        // The nested loop takes the message once, as a source sends it once.
        bool nestedSent = false;
        // The receiver calls this at every drop it gets. The flag keeps a nested drop that reached
        // the receiver from sending itself again without end; the test would then fail on the drop
        // count instead of overflowing the stack.
        host.drops.duringDrop = [&] {
            if (!std::exchange(nestedSent, true))
                target.handle(kOwn, c.nested);
        };
        target.handle(kOwn, msg(a.drop, kSource, 0, 2));

        EXPECT_EQ(host.drops.drops, 1) << c.name;
        // The dropped drag is not left inside its drop, and its data can still be read there.
        EXPECT_EQ(host.drops.leaves, 0) << c.name;
        EXPECT_TRUE(host.drops.readOk) << c.name;
        EXPECT_EQ(host.drops.readBytes, "file:///tmp/a%20b.wav\r\n") << c.name;
        // Once the drop returned the drag is over: what was not read cannot be read any more.
        std::vector<uint8_t> bytes;
        ASSERT_NE(host.drops.lastData, nullptr) << c.name;
        EXPECT_FALSE(host.drops.lastData->data("UTF8_STRING", bytes)) << c.name;
        ASSERT_EQ(host.sent.size(), 1u) << c.name;
        EXPECT_EQ(host.sent[0].type, a.finished) << c.name;
        EXPECT_EQ(host.sent[0].window, kSource) << c.name;
        // The source that enters in the first case speaks version 2, in which the accepted bit is
        // not set. A 1 here therefore shows that the version was not taken from the newcomer.
        EXPECT_EQ(host.sent[0].data[1], 1) << c.name << ": answered in the dropping source's version";
        EXPECT_EQ(host.sent[0].data[2], long(a.actionCopy)) << c.name;
        EXPECT_EQ(target.source(), c.activeAfter) << c.name;
        EXPECT_EQ(target.data() != nullptr, c.activeAfter != 0) << c.name;
    }
}

// The source waits for its finished message even when the receiver fails. The target must send it,
// let the data go and become idle while the exception passes through, or the next drag would find
// it still busy.
TEST(XdndTarget, AReceiverWhoseDropThrowsStillFinishesTheDropAsRefusedAndTakesTheNextDrag)
{
    const XdndAtoms a = testAtoms();
    TargetHost host;
    XdndTarget target(a, host);
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList, kUtf8));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 1, long(a.actionCopy)));
    host.sent.clear();
    host.drops.duringDrop = [] { throw std::runtime_error("the handler failed"); };
    EXPECT_THROW(target.handle(kOwn, msg(a.drop, kSource, 0, 2)), std::runtime_error)
        << "the exception goes on to the event loop";
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, a.finished);
    EXPECT_EQ(host.sent[0].window, kSource);
    EXPECT_EQ(host.sent[0].data[1], 0) << "answered as refused";
    EXPECT_EQ(host.sent[0].data[2], 0);
    EXPECT_FALSE(target.isActive());
    std::vector<uint8_t> bytes;
    ASSERT_NE(host.drops.lastData, nullptr);
    EXPECT_FALSE(host.drops.lastData->data("text/uri-list", bytes)) << "the failed drag's data is let go";

    host.drops.duringDrop = nullptr;
    host.sent.clear();
    target.handle(kOwn, msg(a.enter, kSource, 5L << 24, kUriList));
    target.handle(kOwn, msg(a.position, kSource, 0, packed(5, 5), 3, long(a.actionCopy)));
    target.handle(kOwn, msg(a.drop, kSource, 0, 4));
    // The count includes the drop that threw, as the receiver counts before it runs the function.
    EXPECT_EQ(host.drops.drops, 2) << "the next drag's drop is delivered";
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].type, a.finished);
    EXPECT_EQ(host.sent[1].data[1], 1);
    EXPECT_FALSE(target.isActive());
}

namespace {

// Plays the screen for the source, with other programs' windows at fixed places, and logs the
// messages sent to them.
struct SourceHost : XdndSourceHost
{
    void send(const XdndMessage& message) override { sent.push_back(message); }
    void writeTypeList(unsigned long source, const std::vector<unsigned long>& types) override
    {
        typeListOn = source;
        typeList = types;
    }
    // Only x decides: below 100 there is no target, from 100 to 499 it is window 0xA00 and from
    // 500 on 0xB00. A test picks or changes its target by the point alone, so Point(200, 300) lies
    // on the first and Point(600, 300) on the second.
    unsigned long awareWindowAt(Point screen, long& version) override
    {
        version = targetVersion;
        return screen.x < 100 ? 0 : screen.x < 500 ? 0xA00 : 0xB00;
    }
    unsigned long now() override { return 4242; }

    std::vector<XdndMessage> sent;
    unsigned long typeListOn = 0;
    std::vector<unsigned long> typeList;
    long targetVersion = 5;
};

// Builds a target's reply to the source. In d1, bit 0 means accepted; the action stands in d4 of a
// status but in d2 of a finished message, so the caller has to fill the one that fits the type.
XdndMessage answer(unsigned long type, unsigned long from, long d1, long d2 = 0, long d4 = 0)
{
    XdndMessage m;
    m.window = kSource;
    m.type = type;
    m.data[0] = long(from);
    m.data[1] = d1;
    m.data[2] = d2;
    m.data[4] = d4;
    return m;
}

} // namespace

TEST(XdndSource, EntersSendsOnePositionAtATimeAndDropsWhereAccepted)
{
    const XdndAtoms a = testAtoms();
    SourceHost host;
    XdndSource source(a, host, kSource, {kUtf8, kUriList}, OsDropEffect::kCopy | OsDropEffect::kMove);
    EXPECT_FALSE(source.moveTo(Point(50, 50), 0)) << "no target there";
    EXPECT_TRUE(host.sent.empty());

    // Reaching a target sends two messages at once, the enter and the first position. Both copy
    // and move are allowed here; without a modifier key the copy is proposed.
    ASSERT_TRUE(source.moveTo(Point(200, 300), 0));
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].type, a.enter);
    EXPECT_EQ(host.sent[0].window, 0xA00u);
    EXPECT_EQ(host.sent[0].data[0], long(kSource));
    EXPECT_EQ(host.sent[0].data[1], 5L << 24);
    EXPECT_EQ(host.sent[0].data[2], long(kUtf8));
    EXPECT_EQ(host.sent[0].data[3], long(kUriList));
    EXPECT_EQ(host.sent[0].data[4], 0);
    EXPECT_EQ(host.sent[1].type, a.position);
    EXPECT_EQ(host.sent[1].data[2], packed(200, 300));
    EXPECT_EQ(host.sent[1].data[3], 4242);
    EXPECT_EQ(host.sent[1].data[4], long(a.actionCopy));
    EXPECT_TRUE(source.isWaitingForStatus());

    // Until the status comes, moves only wait; the newest is sent then.
    source.moveTo(Point(210, 310), 0);
    source.moveTo(Point(220, 320), 1);
    EXPECT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(source.effect(), OsDropEffect::kNone);
    // The status does two things: it sets the effect and frees the source to send the next
    // position. That is (220, 320); the point (210, 310) was replaced while waiting and is never
    // sent.
    source.handle(answer(a.status, 0xA00, 3, 0, long(a.actionCopy)));
    EXPECT_EQ(source.effect(), OsDropEffect::kCopy);
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[2].data[2], packed(220, 320));
    EXPECT_EQ(host.sent[2].data[4], long(a.actionMove)) << "shift asks for a move";

    source.handle(answer(a.status, 0xB00, 0)); // not from the current target
    source.handle(answer(a.status, 0xA00, 3, 0, long(a.actionMove)));
    EXPECT_EQ(source.effect(), OsDropEffect::kMove);

    ASSERT_TRUE(source.drop());
    ASSERT_EQ(host.sent.size(), 4u);
    EXPECT_EQ(host.sent[3].type, a.drop);
    EXPECT_EQ(host.sent[3].window, 0xA00u);
    EXPECT_EQ(host.sent[3].data[2], 4242);
    EXPECT_FALSE(source.isFinished());
    // The last status accepted a move, but the target reports a copy. The report must win, since a
    // caller that went by the status would delete data that was only copied.
    source.handle(answer(a.finished, 0xA00, 1, long(a.actionCopy)));
    EXPECT_TRUE(source.isFinished());
    EXPECT_EQ(source.performed(), OsDropEffect::kCopy) << "what the target says it did";
}

// Four types do not fit the enter's three slots, so the whole list is written on the source's own
// window and the enter's lowest bit points the target to it.
TEST(XdndSource, MovingToAnotherTargetLeavesTheFirstAndManyTypesGoInTheList)
{
    const XdndAtoms a = testAtoms();
    SourceHost host;
    XdndSource source(a, host, kSource, {kUtf8, kUriList, kRtf, kPng}, OsDropEffect::kCopy);
    source.moveTo(Point(200, 300), 0);
    EXPECT_EQ(host.typeListOn, kSource);
    EXPECT_EQ(host.typeList, (std::vector<unsigned long>{kUtf8, kUriList, kRtf, kPng}));
    EXPECT_EQ(host.sent[0].data[1], (5L << 24) | 1) << "more than three types";
    source.handle(answer(a.status, 0xA00, 1, 0, long(a.actionCopy)));
    host.sent.clear();

    // The first target must hear the leave before the second one hears the enter. The copy
    // accepted by the first does not carry over, so a drop cannot go to a window that has not
    // agreed to it.
    ASSERT_TRUE(source.moveTo(Point(600, 300), 0));
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[0].type, a.leave);
    EXPECT_EQ(host.sent[0].window, 0xA00u);
    EXPECT_EQ(host.sent[1].type, a.enter);
    EXPECT_EQ(host.sent[1].window, 0xB00u);
    EXPECT_EQ(host.sent[2].type, a.position);
    EXPECT_EQ(source.effect(), OsDropEffect::kNone) << "the new target has not answered";

    host.sent.clear();
    // The second target has not yet answered its position. The leave does not wait for that
    // status, and afterwards there is no target.
    EXPECT_FALSE(source.moveTo(Point(10, 10), 0));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, a.leave);
    EXPECT_EQ(source.target(), 0u);
}

TEST(XdndSource, ADropWhereTheTargetRefusedLeavesIt)
{
    const XdndAtoms a = testAtoms();
    SourceHost host;
    XdndSource source(a, host, kSource, {kUtf8}, OsDropEffect::kCopy);
    source.moveTo(Point(200, 300), 0);
    // Bit 0 is clear, so the drop is refused. drop() then sends a leave and returns false; no
    // finished message will follow, so a caller must not wait for isFinished() after a false.
    source.handle(answer(a.status, 0xA00, 2));
    host.sent.clear();
    EXPECT_FALSE(source.drop());
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, a.leave);
    EXPECT_FALSE(source.isFinished());
    EXPECT_EQ(source.performed(), OsDropEffect::kNone);
}

// The version found at the target's window, 3, goes into the enter in place of 5. The finished
// message below carries neither the accepted bit nor an action, and still the drag counts as a
// copy, because the status before it accepted one.
TEST(XdndSource, OlderTargetsAreSpokenToInTheirVersion)
{
    const XdndAtoms a = testAtoms();
    SourceHost host;
    host.targetVersion = 3;
    XdndSource source(a, host, kSource, {kUtf8}, OsDropEffect::kCopy | OsDropEffect::kMove);
    source.moveTo(Point(200, 300), 0);
    EXPECT_EQ(host.sent[0].data[1], 3L << 24);
    source.handle(answer(a.status, 0xA00, 1, 0, long(a.actionCopy)));
    ASSERT_TRUE(source.drop());
    // Before version 5 the finished message tells no action: the last status stands.
    source.handle(answer(a.finished, 0xA00, 0, 0));
    EXPECT_TRUE(source.isFinished());
    EXPECT_EQ(source.performed(), OsDropEffect::kCopy);
}

// The mapping is exact for single effects only. Of a move and a copy together, the copy is named,
// the choice that leaves the source's data in place; an unknown action becomes a copy, while 0
// stays no effect at all.
TEST(XdndActions, EffectsAndActionsMapBothWays)
{
    const XdndAtoms a = testAtoms();
    EXPECT_EQ(xdndEffectOf(a, a.actionCopy), OsDropEffect::kCopy);
    EXPECT_EQ(xdndEffectOf(a, a.actionMove), OsDropEffect::kMove);
    EXPECT_EQ(xdndEffectOf(a, a.actionLink), OsDropEffect::kLink);
    EXPECT_EQ(xdndEffectOf(a, 9999), OsDropEffect::kCopy) << "an action of its own counts as a copy";
    EXPECT_EQ(xdndEffectOf(a, 0), OsDropEffect::kNone);
    EXPECT_EQ(xdndActionOf(a, OsDropEffect::kMove | OsDropEffect::kCopy), a.actionCopy);
    EXPECT_EQ(xdndActionOf(a, OsDropEffect::kMove), a.actionMove);
    EXPECT_EQ(xdndActionOf(a, OsDropEffect::kLink), a.actionLink);
    EXPECT_EQ(xdndActionOf(a, OsDropEffect::kNone), 0u);
}

} // namespace vorn
