// Tests of the solo handlers and their manager: a solo spreads along the routing and to link
// groups but not to siblings, mutes everything else and gives the user's mutes back; mute and
// solo interplay, solo defeat, exclusive solo, registration with stored flags, the commands'
// operations, input handlers, re-entrant requests, and relations and a solo that go with the
// handler.
#include "devices/psolohandler.h"

#include "devices/pchannel.h"
#include "collect/fmessage.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {
namespace {

// An owner that keeps what the manager applied; it can refuse mutes, and it can ask the manager
// for another handler's solo from inside its own, as a channel passing a solo on does.
class Owner : public PSoloHandler
{
public:
    // The answer is the state the owner ends up in, not success or failure: a refusing owner
    // answers with the state it had before. The call is counted ahead of the refusal, so mutes
    // tells how often the owner was asked, not how often it changed.
    bool applyMute(bool on) override
    {
        ++mutes;
        if (refusesMute)
            return muted;
        muted = on;
        return on;
    }
    bool applySolo(bool on) override
    {
        ++solos;
        // The new state is noted before the request is passed on, so this owner already shows it
        // while the nested solo runs.
        shown = on;
        // This runs while the manager is still inside the call that soloed this owner, which makes
        // the request re-entrant. Releases are passed on as well, with on false.
        if (passOn)
            PSoloManager::instance().solo(passOn, on, PSoloManager::kModeNormal);
        return on;
    }
    using PSoloHandler::setSoloFlags;
    // The last mute state the owner accepted; states() compares it with the manager's flag.
    bool muted = false;
    bool shown = false;
    bool refusesMute = false;
    // Not owned; a test that sets it has to clear it before the other handler goes or is to be
    // released on its own.
    PSoloHandler* passOn = nullptr;
    int mutes = 0;
    int solos = 0;
};

// Three channels a, b, c and a group g: a and b are routed into g, c stands alone.
class SoloManagerTest : public ::testing::Test
{
protected:
    // The two routes are built from opposite ends, one as a source and one as a destination, so
    // the routing tests depend on either call making the same mutual relation.
    SoloManagerTest()
    {
        for (Owner* h : all())
            manager.registerHandler(h);
        g.addSource(&a);
        b.addDestination(&g);
    }
    // The manager is one instance shared by the whole test program, so a solo, a mode or a
    // registration left behind would reach the next test. The handlers are members and still exist
    // while this body runs, so they can be unregistered here.
    ~SoloManagerTest() override
    {
        manager.deactivateAllSolo();
        manager.setSoloMode(PSoloManager::kModeNormal);
        for (Owner* h : all())
            manager.unregisterHandler(h);
    }
    // This order fixes the places in the text of states().
    std::vector<Owner*> all() { return {&a, &b, &c, &g}; }
    // Soloed and muted states of a, b, c and g as a text such as "S- -M -M S-".
    std::string states()
    {
        // A call is also a check: it fails the test when an owner and the manager disagree. A test
        // that changes an owner's muted by hand, as the reapply test does, has to bring the two
        // back together before it calls this.
        std::string text;
        for (Owner* h : all()) {
            if (!text.empty())
                text += ' ';
            text += h->isSoloed() ? 'S' : '-';
            text += h->isMuted() ? 'M' : '-';
            // The owner's own state always agrees with the manager's flags.
            EXPECT_EQ(h->isMuted(), h->muted);
            EXPECT_EQ(h->isSoloed(), h->shown);
        }
        return text;
    }
    PSoloManager& manager = PSoloManager::instance();
    Owner a, b, c, g;
};

TEST_F(SoloManagerTest, ASoloSpreadsAlongTheRoutingButNotToSiblingsAndMutesTheRest)
{
    ASSERT_TRUE(g.hasSource(&a) && a.hasDestination(&g) && b.hasDestination(&g) && g.hasSource(&b));
    // kModeDefault stands for the mode last given to setSoloMode(), which the fixture sets back to
    // normal after a test.
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeDefault));
    // a is soloed and brings in its destination g. b also feeds g, but the spread does not turn
    // back from g to its other sources, so b is muted like the unconnected c.
    EXPECT_EQ(states(), "S- -M -M S-");
    EXPECT_TRUE(manager.isSoloActive());
    EXPECT_TRUE(manager.isAnyMuted());
    EXPECT_TRUE(g.hasSoloedSource());
    ASSERT_TRUE(manager.solo(&a, false, PSoloManager::kModeDefault));
    EXPECT_EQ(states(), "-- -- -- --");
    EXPECT_FALSE(manager.isSoloActive());
    EXPECT_FALSE(manager.isAnyMuted());

    // Soloing the group solos everything routed into it.
    ASSERT_TRUE(manager.solo(&g, true, PSoloManager::kModeDefault));
    // Started at g, the spread goes the other way, to the sources a and b. The solo is left
    // standing here for the fixture's destructor to end.
    EXPECT_EQ(states(), "S- S- -M S-");
}

TEST_F(SoloManagerTest, AHandlerStillNeededByAnotherSoloKeepsItsSolo)
{
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    ASSERT_TRUE(manager.solo(&b, true, PSoloManager::kModeNormal));
    // g is now needed by two solos, a's and b's.
    EXPECT_EQ(states(), "S- S- -M S-");
    ASSERT_TRUE(manager.solo(&a, false, PSoloManager::kModeNormal));
    // a does not go back to rest: b's solo is still active, so a joins the muted ones and turns
    // from "S-" to "-M".
    EXPECT_EQ(states(), "-M S- -M S-") << "b still feeds g";
    ASSERT_TRUE(manager.solo(&b, false, PSoloManager::kModeNormal));
    EXPECT_EQ(states(), "-- -- -- --");
}

TEST_F(SoloManagerTest, TheUsersMutesComeBackAndMutedHandlersAreNotPulledInByRouting)
{
    // Outside a solo a mute counts as the user's own, kept apart from the mute a solo gives. The
    // two look alike in states(), hence the separate isUserMuted() checks.
    manager.setMute(&b, true);
    EXPECT_EQ(states(), "-- -M -- --");
    EXPECT_TRUE(b.isUserMuted());
    ASSERT_TRUE(manager.solo(&g, true, PSoloManager::kModeNormal));
    EXPECT_EQ(states(), "S- -M -M S-") << "the muted b stays out of g's solo";
    ASSERT_TRUE(manager.solo(&g, false, PSoloManager::kModeNormal));
    // c, muted by the solo alone, is free again, while b keeps the mute it had before the solo
    // began.
    EXPECT_EQ(states(), "-- -M -- --");
    EXPECT_TRUE(b.isUserMuted());
}

TEST_F(SoloManagerTest, MutingAndUnmutingDuringASoloMovesHandlersOutOfAndIntoIt)
{
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    // During a solo an ordinary handler cannot simply be unmuted, as the solo mutes what is not
    // part of it; the request therefore makes c part of the solo. The answer 1 does not prove that
    // an owner took the state: the test of refusing owners gets 1 as well.
    EXPECT_EQ(manager.setMute(&c, false), 1);
    EXPECT_EQ(states(), "S- -M S- S-") << "unmuting c adds it to the solo";
    EXPECT_FALSE(c.isUserMuted());
    EXPECT_EQ(manager.setMute(&a, true), 1);
    // g was held by a's solo alone and falls out with it. c's own solo goes on, so a and g are
    // muted by it and the solo stays active.
    EXPECT_EQ(states(), "-M -M S- -M") << "muting a takes it out, and g that only a's solo needed";
    EXPECT_TRUE(manager.isSoloActive());
    manager.unmuteAll();
    EXPECT_EQ(states(), "-M -M S- -M") << "nothing is unmuted during a solo";
    manager.deactivateAllSolo();
    // The mute given to a during the solo does not outlast it, unlike a mute set before the solo,
    // which comes back when the solo ends.
    EXPECT_EQ(states(), "-- -- -- --");
    manager.setMute(&a, true);
    manager.setMute(&c, true);
    EXPECT_TRUE(manager.isAnyMuted());
    manager.unmuteAll();
    EXPECT_EQ(states(), "-- -- -- --");
    EXPECT_FALSE(manager.isAnyMuted());
}

TEST_F(SoloManagerTest, ReleasingTheHandlerThatStartedASoloReleasesWhatItBroughtIn)
{
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    ASSERT_TRUE(manager.solo(&a, false, PSoloManager::kModeNormal));
    EXPECT_EQ(states(), "-- -- -- --");
    // Soloing a second time is answered at once and changes nothing.
    ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeNormal));
    // states() would look the same if the owner were told again, so the number of applySolo()
    // calls is compared instead.
    const int solos = c.solos;
    ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeNormal));
    EXPECT_EQ(c.solos, solos);
}

TEST_F(SoloManagerTest, ALinkGroupSolosAndMutesTogetherAndDissolvesWithItsLastPair)
{
    a.link(&c);
    ASSERT_TRUE(a.isLinked(&c) && c.isLinked(&a));
    // The group lists the handler itself too: one link gives two members.
    ASSERT_EQ(a.getLinkGroup().size(), 2u);
    ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeNormal));
    // The spread takes two steps: from c over the link to a, then from a along the routing to g. b
    // stays out as a's sibling.
    EXPECT_EQ(states(), "S- -M S- S-") << "c's partner a comes along, and a's group";
    ASSERT_TRUE(manager.solo(&c, false, PSoloManager::kModeNormal));
    EXPECT_EQ(states(), "-- -- -- --");

    // A mute reaches the partners too.
    manager.setMute(&a, true);
    // A mute follows links but not routes: a's destination g is left alone.
    EXPECT_EQ(states(), "-M -- -M --") << "the mute reaches the partner";
    // The unmute is asked of the other partner, to show that it works from either side.
    manager.setMute(&c, false);
    EXPECT_EQ(states(), "-- -- -- --");

    a.link(&b);
    // Linking a to b extends the group a already has with c instead of starting a second one.
    EXPECT_EQ(a.getLinkGroup().size(), 3u);
    // Compares addresses: the members share one group object rather than holding equal copies.
    EXPECT_EQ(&b.getLinkGroup(), &c.getLinkGroup());
    // It is the argument that leaves: c ends up without a group, while a and b stay linked.
    a.unlink(&c);
    EXPECT_FALSE(a.isLinked(&c));
    EXPECT_TRUE(c.getLinkGroup().empty());
    a.unlink(&b);
    EXPECT_TRUE(a.getLinkGroup().empty()) << "a group of one is dissolved";
    EXPECT_TRUE(b.getLinkGroup().empty());
}

// An owner that never takes a solo.
class Refuser : public Owner
{
public:
    // The call is counted and answered with false, and shown stays as it was. Mutes are still
    // accepted through the inherited applyMute(), so a solo can mute this owner.
    bool applySolo(bool) override
    {
        ++solos;
        return false;
    }
};

TEST_F(SoloManagerTest, AMemberRefusingTheSoloOfItsLinkGroupIsAskedOnceAndTheOthersStillFollow)
{
    // The refuser stands at each place of the group in turn: first, between the others, last.
    for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE(place);
        Refuser refuser;
        manager.registerHandler(&refuser);
        std::vector<PSoloHandler*> members{&a, &c};
        // Gives {refuser, a, c} for place 0, {a, refuser, c} for 1 and {a, c, refuser} for 2.
        members.insert(members.begin() + place, &refuser);
        // The first member is also linked to itself here, which has no effect, so the loop needs
        // no exception for it.
        for (PSoloHandler* member : members)
            members.front()->link(member);
        // The group keeps the order of linking. This has to hold, or the refuser would not stand
        // at the place being tried.
        ASSERT_EQ(a.getLinkGroup(), members);
        ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeNormal));
        EXPECT_EQ(states(), "S- -M S- S-");
        EXPECT_EQ(refuser.solos, 1);
        // Having refused, it is treated like a handler outside the solo and muted, although its
        // partners are soloed.
        EXPECT_TRUE(refuser.isMuted());
        ASSERT_TRUE(manager.solo(&c, false, PSoloManager::kModeNormal));
        EXPECT_EQ(states(), "-- -- -- --");
        // It held no solo, so the release does not ask it either and the count stays at 1.
        EXPECT_EQ(refuser.solos, 1);
        // a and c live on into the next pass while the refuser does not, so the group is taken
        // apart here; the next pass then builds its own from nothing.
        a.unlink(&c);
        a.unlink(&refuser);
        c.unlink(&refuser);
        manager.unregisterHandler(&refuser);
    }
}

TEST_F(SoloManagerTest, ASoloDefeatedHandlerIsNeverMutedByASoloAndRejoinsTheMuteWhenItEnds)
{
    // In this mode the call sets the defeat flag instead of soloing: c is not soloed by it and the
    // other handlers are not muted.
    ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeDefeat));
    EXPECT_TRUE(c.isSoloDefeated());
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    // c shows "--": it is neither part of a's solo nor muted by it.
    EXPECT_EQ(states(), "S- -M -- S-");
    ASSERT_TRUE(manager.solo(&c, false, PSoloManager::kModeDefeat));
    EXPECT_FALSE(c.isSoloDefeated());
    EXPECT_EQ(states(), "S- -M -M S-") << "the defeat's end leaves a's solo standing";
    EXPECT_TRUE(manager.isSoloActive());

    // Defeating the soloed a ends the solo it started first.
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeDefeat));
    EXPECT_TRUE(a.isSoloDefeated());
    EXPECT_EQ(states(), "-- -- -- --");
    ASSERT_TRUE(manager.solo(&a, false, PSoloManager::kModeDefeat));
    // The defeat lifts only a solo's mute: the user's own stays.
    manager.setMute(&b, true);
    ASSERT_TRUE(manager.solo(&b, true, PSoloManager::kModeDefeat));
    EXPECT_EQ(states(), "-- -M -- --");
    // With defeat as the set mode, kModeDefault in the next call lifts the defeat rather than
    // releasing a solo.
    manager.setSoloMode(PSoloManager::kModeDefeat);
    ASSERT_TRUE(manager.solo(&b, false, PSoloManager::kModeDefault));
    EXPECT_FALSE(b.isSoloDefeated());
}

TEST_F(SoloManagerTest, AnExclusiveSoloUnsolosEveryOtherHandler)
{
    ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeNormal));
    manager.setSoloMode(PSoloManager::kModeExclusive);
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeDefault));
    // In normal mode c would have kept its solo and shown "S-". The exclusive solo drops c but
    // keeps g, which a's routing brings in.
    EXPECT_EQ(states(), "S- -M -M S-");
    ASSERT_TRUE(manager.solo(&a, false, PSoloManager::kModeDefault));
    // The solo that c lost to the exclusive one does not return when a is released.
    EXPECT_EQ(states(), "-- -- -- --");
}

TEST_F(SoloManagerTest, ARequestFromInsideAPropagationIsDoneWithItsState)
{
    // Not one of the fixture's handlers, so the test registers and unregisters it itself, and
    // states() does not show it.
    Owner extra;
    manager.registerHandler(&extra);
    // No route or link joins c and extra, so extra can be soloed only by the request that c makes
    // from inside its own applySolo().
    c.passOn = &extra;
    ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeNormal));
    EXPECT_TRUE(extra.isSoloed());
    EXPECT_EQ(states(), "-M -M S- -M");
    // Without the link the two releases below are independent: extra and c each have to give up
    // their own solo before the mutes end.
    c.passOn = nullptr;
    ASSERT_TRUE(manager.solo(&extra, false, PSoloManager::kModeNormal));
    ASSERT_TRUE(manager.solo(&c, false, PSoloManager::kModeNormal));
    EXPECT_EQ(states(), "-- -- -- --");
    EXPECT_FALSE(manager.isSoloActive());
    manager.unregisterHandler(&extra);
}

TEST_F(SoloManagerTest, RegistrationAppliesStoredFlagsAndUnregisteringKeepsTheSolo)
{
    Owner stored;
    // Flags set on an unregistered handler are merely stored; the owner hears of them when it
    // registers.
    stored.setSoloFlags(PSoloHandler::kSoloed);
    manager.registerHandler(&stored);
    EXPECT_TRUE(stored.isSoloed() && stored.shown);
    EXPECT_EQ(states(), "-M -M -M -M");
    // Leaving splits the two states: the handler keeps its soloed flag for a later return, but its
    // owner is told that the solo is off and the other handlers are unmuted.
    ASSERT_TRUE(manager.unregisterHandler(&stored));
    EXPECT_TRUE(stored.isSoloed()) << "it solos again when it comes back";
    EXPECT_FALSE(stored.shown);
    EXPECT_EQ(states(), "-- -- -- --");
    EXPECT_FALSE(manager.unregisterHandler(&stored));
    EXPECT_FALSE(manager.solo(&stored, false, PSoloManager::kModeNormal)) << "not registered";

    Owner userMuted;
    userMuted.setSoloFlags(PSoloHandler::kUserMute);
    manager.registerHandler(&userMuted);
    EXPECT_TRUE(userMuted.muted && userMuted.isMuted());
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    Owner late;
    manager.registerHandler(&late);
    EXPECT_TRUE(late.muted) << "a handler that joins during a solo is muted by it";
    manager.unregisterHandler(&late);
    Owner safe;
    safe.setSoloFlags(PSoloHandler::kSoloDefeat);
    manager.registerHandler(&safe);
    EXPECT_FALSE(safe.isMuted()) << "but not a solo-defeated one";
    // One call means that joining does not mute it for a moment and then release it, which would
    // count two.
    EXPECT_EQ(safe.mutes, 1);
    manager.unregisterHandler(&safe);
    manager.unregisterHandler(&userMuted);
}

// A handler muted only by a solo that leaves (its track deleted) is out of that solo's mute:
// back after the solo ended it is not muted, back while a solo holds it is muted by it, and
// its owner's own mute stays with it either way.
TEST_F(SoloManagerTest, AHandlerMutedByASoloThatLeavesComesBackWithItsOwnMute)
{
    // The four cases combine the owner's own mute with whether c's solo ends while the handler is
    // away.
    const struct
    {
        bool userMuted;
        bool soloEndsMeanwhile;
    } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto& step : cases) {
        Owner away;
        manager.registerHandler(&away);
        if (step.userMuted)
            manager.setMute(&away, true);
        ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeNormal));
        ASSERT_TRUE(away.isMuted() && away.muted);
        ASSERT_TRUE(manager.unregisterHandler(&away));
        // Once away, the handler keeps its own mute and loses the solo's, in the flags as well as
        // at the owner.
        EXPECT_EQ(away.isMuted(), step.userMuted) << step.userMuted << step.soloEndsMeanwhile;
        EXPECT_EQ(away.muted, step.userMuted) << step.userMuted << step.soloEndsMeanwhile;
        if (step.soloEndsMeanwhile) {
            ASSERT_TRUE(manager.solo(&c, false, PSoloManager::kModeNormal));
        }
        manager.registerHandler(&away);
        // Only {false, true} gives false: no mute of its own and no solo left to mute it. With
        // {false, false} c's solo mutes it again on its return.
        const bool mutedBack = step.userMuted || !step.soloEndsMeanwhile;
        EXPECT_EQ(away.isMuted(), mutedBack) << step.userMuted << step.soloEndsMeanwhile;
        EXPECT_EQ(away.muted, mutedBack) << step.userMuted << step.soloEndsMeanwhile;
        EXPECT_EQ(away.isUserMuted(), step.userMuted) << step.userMuted << step.soloEndsMeanwhile;
        // The solo has to end before the unmute: unmuting during a solo would take the handler
        // into the solo instead of clearing its mute.
        manager.deactivateAllSolo();
        manager.setMute(&away, false);
        manager.unregisterHandler(&away);
    }
}

// A handler destroyed while registered and soloed takes its solo, and what the solo pulled in,
// with it: the others are no longer muted, without a "Deactivate All Solo".
TEST_F(SoloManagerTest, ASoloedHandlerDestroyedWhileRegisteredEndsItsSolo)
{
    auto gone = std::make_unique<Owner>();
    manager.registerHandler(gone.get());
    ASSERT_TRUE(manager.solo(gone.get(), true, PSoloManager::kModeNormal));
    ASSERT_TRUE(manager.isSoloActive());
    ASSERT_EQ(states(), "-M -M -M -M");
    // Destroyed without unregisterHandler(), so the destructor alone has to take the handler and
    // its solo out of the manager.
    gone.reset();
    EXPECT_FALSE(manager.isSoloActive());
    EXPECT_EQ(states(), "-- -- -- --");
    EXPECT_FALSE(manager.isAnyMuted());
    EXPECT_EQ(manager.getSoloIndicator()->getInt(), 0);

    // A solo of another handler stays when a soloed handler goes.
    gone = std::make_unique<Owner>();
    manager.registerHandler(gone.get());
    ASSERT_TRUE(manager.solo(&c, true, PSoloManager::kModeNormal));
    ASSERT_TRUE(manager.solo(gone.get(), true, PSoloManager::kModeNormal));
    gone.reset();
    EXPECT_TRUE(manager.isSoloActive());
    // The solo that remains is c's, which still mutes a, b and g.
    EXPECT_EQ(states(), "-M -M S- -M");
    manager.deactivateAllSolo();

    // What its solo pulled in by routing goes with it.
    gone = std::make_unique<Owner>();
    manager.registerHandler(gone.get());
    // g is now a destination of the new handler, so that handler's solo brings g in; g must not
    // stay soloed once its source is gone.
    g.addSource(gone.get());
    ASSERT_TRUE(manager.solo(gone.get(), true, PSoloManager::kModeNormal));
    ASSERT_EQ(states(), "-M -M -M S-");
    gone.reset();
    EXPECT_FALSE(manager.isSoloActive());
    EXPECT_EQ(states(), "-- -- -- --");
    EXPECT_FALSE(manager.isAnyMuted());
}

TEST_F(SoloManagerTest, InputHandlersTakePartInMutesButNeverInSolos)
{
    Owner input;
    manager.registerInputHandler(&input);
    EXPECT_TRUE(manager.isRegistered(&input));
    // Being registered does not make a handler soloable: an input handler counts for mutes, but
    // solo requests for it are refused.
    EXPECT_FALSE(manager.isSoloable(&input));
    EXPECT_FALSE(manager.solo(&input, true, PSoloManager::kModeNormal));
    manager.setMute(&input, true);
    EXPECT_TRUE(manager.isAnyMuted());
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    // For an ordinary handler this call during a solo would add it to the solo; for an input
    // handler it only lifts the mute.
    manager.setMute(&input, false);
    EXPECT_FALSE(input.muted) << "a solo neither mutes an input handler nor takes it in";
    ASSERT_TRUE(manager.solo(&a, false, PSoloManager::kModeNormal));
    manager.setMute(&input, true);
    // Works again because a's solo is over, and it reaches input handlers too.
    manager.unmuteAll();
    EXPECT_FALSE(input.muted);
    manager.unregisterInputHandler(&input);
    EXPECT_FALSE(manager.isRegistered(&input));
}

TEST_F(SoloManagerTest, AMutedHandlerThatGoesTakesItsMuteOffTheIndicator)
{
    // An ordinary handler that is merely unregistered is not among the cases; the branch below
    // that does not destroy takes the handler out of the input handlers.
    const struct
    {
        // Registered as an input handler, else as an ordinary one.
        bool input;
        // Destroyed while it takes part, else taken out of the input handlers.
        bool destroyed;
    } cases[] = {{true, false}, {true, true}, {false, true}};
    for (const auto& c : cases) {
        auto muted = std::make_unique<Owner>();
        if (c.input)
            manager.registerInputHandler(muted.get());
        else
            manager.registerHandler(muted.get());
        manager.setMute(muted.get(), true);
        ASSERT_TRUE(manager.isAnyMuted());
        // This is the sole mute at this point, so the indicator has to fall back to 0 when its
        // handler goes.
        ASSERT_EQ(manager.getMuteIndicator()->getInt(), 1);
        if (c.destroyed)
            muted.reset();
        else
            manager.unregisterInputHandler(muted.get());
        EXPECT_FALSE(manager.isAnyMuted()) << "input " << c.input << " destroyed " << c.destroyed;
        EXPECT_EQ(manager.getMuteIndicator()->getInt(), 0) << "input " << c.input << " destroyed " << c.destroyed;
    }
}

TEST_F(SoloManagerTest, ReapplyingTellsEveryOwnerItsState)
{
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    // Puts the owners out of step without the manager's knowledge: a, c and g or b now hold the
    // opposite of their flags, which only a fresh applyMute() can correct.
    for (Owner* h : all())
        h->muted = !h->muted;
    ASSERT_TRUE(manager.reapplyAll());
    EXPECT_EQ(states(), "S- -M -M S-");
    ASSERT_TRUE(manager.solo(&a, false, PSoloManager::kModeNormal));
    manager.setMute(&b, true);
    // The same again with a user's mute and no solo, so that reapplying is shown to restore both
    // kinds.
    b.muted = false;
    ASSERT_TRUE(manager.reapplyAll());
    EXPECT_EQ(states(), "-- -M -- --");
}

TEST_F(SoloManagerTest, OwnersRefusingAMuteInALinkGroupEndTheMute)
{
    a.link(&c);
    a.refusesMute = true;
    c.refusesMute = true;
    // The answer is 1 although both owners refuse. The flags follow what the owners answered, so
    // neither handler counts as muted.
    EXPECT_EQ(manager.setMute(&a, true), 1);
    EXPECT_FALSE(a.isMuted());
    EXPECT_FALSE(c.isMuted());
    // The request reaches the partner once; the refusals do not send it round the group again.
    EXPECT_EQ(c.mutes, 1);
}

TEST_F(SoloManagerTest, TheIndicatorsShowAnyMuteAndAnySoloAndTheirEditsEndThem)
{
    UValue* mute = manager.getMuteIndicator();
    UValue* solo = manager.getSoloIndicator();
    ASSERT_TRUE(mute && solo);
    EXPECT_EQ(mute->getTag(), PSoloManager::kMuteIndicatorTag);
    EXPECT_EQ(solo->getTag(), PSoloManager::kSoloIndicatorTag);
    // Edits of the indicators go to the command handler, which is how the editInt(0) calls below
    // get to end solos and mutes.
    EXPECT_EQ(mute->getControllerObject(), manager.getCommandHandler());
    EXPECT_EQ(solo->getInt() + mute->getInt(), 0);
    manager.setMute(&c, true);
    EXPECT_EQ(mute->getInt(), 1);
    EXPECT_EQ(solo->getInt(), 0);
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    EXPECT_EQ(solo->getInt(), 1);

    // The user clicks the solo indicator off: every solo ends; then the mute indicator.
    solo->editInt(0);
    // The solo's mutes on b and g are gone, but c was muted by the user before the solo. That is
    // why the mute indicator still shows 1.
    EXPECT_EQ(states(), "-- -- -M --");
    EXPECT_EQ(solo->getInt(), 0);
    EXPECT_EQ(mute->getInt(), 1);
    mute->editInt(0);
    EXPECT_EQ(states(), "-- -- -- --");
    EXPECT_EQ(mute->getInt(), 0);
}

// A command message (id, category, name) handed to deliver; its answer.
template <typename Deliver>
int64_t command(Deliver deliver, const char* id, const char* category, const char* name)
{
    // The action is held here until deliver has returned, so the message can refer to it for the
    // whole call.
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name));
    FMessage request(id);
    request.setObject("Action", action, false);
    return deliver(&request);
}

TEST_F(SoloManagerTest, TheCommandsDeactivateAllSoloAndUnmuteAllAreInterpreted)
{
    struct Case
    {
        const char* message;
        const char* category;
        const char* name;
        int64_t answer;
    };
    // Category and name both have to fit: "Cut" fails by its name, "Unmute All" under "Mixer" by
    // its category. An unknown command to run is answered with 0 as well.
    const Case cases[] = {
        {"CanInterpret", "Edit", "Deactivate All Solo", 1},
        {"CanInterpret", "Edit", "Unmute All", 1},
        {"CanInterpret", "Edit", "Cut", 0},
        {"CanInterpret", "Mixer", "Unmute All", 0},
        {"Interpret", "Edit", "Something", 0},
    };
    CmObject* handler = manager.getCommandHandler();
    ASSERT_NE(handler, nullptr);
    const auto toHandler = [handler](FMessage* message) { return handler->notify(message); };
    // A solo is started first so that a "CanInterpret" that wrongly ran its command would show.
    ASSERT_TRUE(manager.solo(&a, true, PSoloManager::kModeNormal));
    for (const Case& c : cases)
        EXPECT_EQ(command(toHandler, c.message, c.category, c.name), c.answer) << c.message << " " << c.name;
    EXPECT_TRUE(manager.isSoloActive()) << "asking runs nothing";
    FMessage bare("Interpret");
    // A command message without an action is answered with -1, apart from the 0 for a message of
    // another kind.
    EXPECT_EQ(handler->notify(&bare), -1);
    FMessage other("Idle");
    EXPECT_EQ(handler->notify(&other), 0);

    EXPECT_EQ(command(toHandler, "Interpret", "Edit", "Deactivate All Solo"), 1);
    EXPECT_FALSE(manager.isSoloActive());
    manager.setMute(&b, true);
    EXPECT_EQ(command(toHandler, "Interpret", "Edit", "Unmute All"), 1);
    EXPECT_FALSE(b.isMuted());
}

// Runs without the fixture, so it has to undo its own registrations in the manager and the command
// table.
TEST(PSoloManager, TheCommandsJoinTheCommandTableAndReachTheManager)
{
    GCommandManager* commands = GCommandManager::instance();
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(PSoloManager::registerCommands());
    EXPECT_NE(commands->findCommand("Edit", "Deactivate All Solo"), nullptr);
    EXPECT_NE(commands->findCommand("Edit", "Unmute All"), nullptr);
    Owner muted;
    PSoloManager& manager = PSoloManager::instance();
    manager.registerHandler(&muted);
    manager.setMute(&muted, true);
    // Sends the message through the command table rather than straight to the manager's handler,
    // so the answer depends on the manager being joined to it.
    const auto toTable = [commands](FMessage* message) { return commands->dispatchToHandlers(message); };
    EXPECT_EQ(command(toTable, "Interpret", "Edit", "Unmute All"), 1);
    EXPECT_FALSE(muted.isMuted());
    ASSERT_TRUE(PSoloManager::unregisterCommands());
    // Muted again, so that a manager still listening would be noticed by the mute being lifted.
    manager.setMute(&muted, true);
    EXPECT_EQ(command(toTable, "Interpret", "Edit", "Unmute All"), 0) << "the manager no longer listens";
    EXPECT_TRUE(muted.isMuted());
    manager.unregisterHandler(&muted);
    // The command table is shared, so the two entries are taken out again for the tests that
    // follow.
    commands->removeCommand("Edit", "Deactivate All Solo");
    commands->removeCommand("Edit", "Unmute All");
}

TEST(PSoloManager, TheMuteDisplayStateShowsTheUsersMuteFirst)
{
    struct Case
    {
        uint32_t flags;
        int32_t state;
    };
    // 1 stands for not muted, 2 for the user's mute and 3 for a solo's mute alone. With both flags
    // set the result is 2, and a soloed flag does not change it.
    for (const Case c : {Case{0, 1}, Case{PSoloHandler::kMuted, 3}, Case{PSoloHandler::kUserMute, 2},
                         Case{PSoloHandler::kMuted | PSoloHandler::kUserMute, 2}, Case{PSoloHandler::kSoloed, 1}})
        EXPECT_EQ(PSoloManager::muteDisplayState(c.flags), c.state) << c.flags;
}

TEST(PSoloHandler, TheBaseOperationsTakeTheRequestSoAHandlerLeavesItsSolo)
{
    // The base class is used directly, with no owner overriding its operations. Its answer to a
    // release has to be the requested false, or the handler would remain in its solo.
    PSoloHandler plain;
    PSoloManager& manager = PSoloManager::instance();
    manager.registerHandler(&plain);
    ASSERT_TRUE(manager.solo(&plain, true, PSoloManager::kModeNormal));
    EXPECT_TRUE(plain.isSoloed());
    ASSERT_TRUE(manager.solo(&plain, false, PSoloManager::kModeNormal));
    EXPECT_FALSE(plain.isSoloed());
    EXPECT_FALSE(manager.isSoloActive());
    manager.unregisterHandler(&plain);
}

TEST(PSoloHandler, RelationsAreMutualMadeOnceAndGoWithTheHandler)
{
    PSoloHandler a;
    PSoloHandler b;
    // A relation to itself or to null is ignored, so callers need not check for either.
    a.addSource(&a);
    a.addSource(nullptr);
    a.link(&a);
    EXPECT_FALSE(a.hasSource(&a));
    EXPECT_TRUE(a.getLinkGroup().empty());
    a.addSource(&b);
    // States the same relation from the other end. It is not entered twice, which is why the
    // single removeSource() below ends it on both sides.
    b.addDestination(&a);
    EXPECT_TRUE(b.hasDestination(&a));
    {
        // c is tied to a by a route, a link and a mute source, and then goes out of scope; its
        // destructor has to remove it from its partners, which would otherwise keep pointers to
        // it.
        auto c = std::make_unique<PSoloHandler>();
        c->addSource(&a);
        c->link(&a);
        c->link(&b);
        a.addMuteSource(c.get());
        EXPECT_EQ(a.getLinkGroup().size(), 3u);
        ASSERT_TRUE(a.hasDestination(c.get()));
    }
    // a and b were linked only through c, yet they stay in one group after c has gone.
    EXPECT_EQ(a.getLinkGroup().size(), 2u);
    a.removeSource(&b);
    EXPECT_FALSE(b.hasDestination(&a));
    EXPECT_FALSE(a.hasSource(&b));
    a.unlink(&b);
    EXPECT_TRUE(b.getLinkGroup().empty());
}

TEST(PChannel, AChannelIsRegisteredForItsLifetimeAndACopyToo)
{
    // Outlives the channel on purpose and then serves only as an address to look up; the test does
    // not read through it.
    const PSoloHandler* seen = nullptr;
    {
        IPtr<PChannel> channel = IPtr<PChannel>::adopt(new PChannel("Ch", "Channel"));
        seen = channel.get();
        EXPECT_TRUE(PSoloManager::instance().isRegistered(seen));
        // The copy has to register itself: taking over the original's state alone would leave it
        // unknown to the manager.
        IPtr<PChannel> copy = IPtr<PChannel>::adopt(static_cast<PChannel*>(channel->clone()));
        EXPECT_TRUE(PSoloManager::instance().isRegistered(copy.get()));
    }
    EXPECT_FALSE(PSoloManager::instance().isRegistered(seen));
}

} // namespace
} // namespace vorn
