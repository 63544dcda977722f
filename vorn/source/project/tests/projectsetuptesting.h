// The fixture of the tests that apply a project's setup and change its offsets: an active
// project with a MIDI track, the transport device over a stepped transport, and a scripted
// display on which the test answers the questions as a user does.
#pragma once

#include "base/updatehandler.h"
#include "engine/mcontext.h"
#include "engine/mroot.h"
#include "graphed/gactionprocessor.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "midi/mmidievents.h"
#include "project/parrange.h"
#include "project/parrsetup.h"
#include "project/tests/projecttesting.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {

struct ProjectSetupTest : vorn::testing::TransportFixtureOn<dialogtest::DialogTest>
{
    void SetUp() override
    {
        UpdateHandler::instance();
        TransportFixtureOn::SetUp();
        ASSERT_TRUE(TransportDevice::startUp());
        device = TransportDevice::instance();
        project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        root = project->getRoot();
        ASSERT_TRUE(projects.get()->setActiveRoot(root));
        ASSERT_TRUE(addTrack(root, "Keys"));
        track = static_cast<MTrackEvent*>(root->getListNode()->eventAt(0));
        ASSERT_TRUE(track);
        historyBefore = undoAction();
    }
    void TearDown() override
    {
        projects.get()->setActiveRoot(nullptr);
        project = nullptr;
        TransportDevice::shutDown();
        TransportFixtureOn::TearDown();
    }

    // The user answers the next question with the key (the first letter of a button, or
    // Return for the first button); asked counts the questions that were there.
    void answer(uint8_t key)
    {
        then([this, key] {
            asked += dialogtest::ScriptedDisplay::frontModal() != nullptr;
            const char32_t character = key >= 'A' && key <= 'Z' ? char32_t(key - 'A' + 'a') : 0;
            display().typeKey(key, character);
        });
    }
    // Every scripted answer was taken and no question was left unanswered.
    void expectScriptDone(int32_t questions)
    {
        EXPECT_EQ(asked, questions);
        EXPECT_TRUE(display().steps.empty()) << "a question the user waited for was not asked";
        EXPECT_FALSE(display().exhausted) << "a question nobody answered was asked";
    }

    MMidiNote* addNote(double ticks)
    {
        auto* note = new MMidiNote(0.0, 120.0, 60);
        const MContext ctx(MContext(root), track);
        note->setStart(ctx.ticksToLocal(ticks));
        track->getListNode()->addEvent(note);
        return note;
    }
    double absoluteStart(const MEvent* event) const
    {
        const MContext ctx(MContext(root), track);
        return ctx.getAbsoluteStart(event);
    }
    double ticksOf(const MEvent* event) const
    {
        const MContext ctx(MContext(root), track);
        return ctx.secondsToTicks(ctx.getAbsoluteStart(event));
    }
    GAction* undoAction() const { return root->getActionProcessor()->getUndoAction(); }
    std::string undoTitle() const
    {
        GAction* action = undoAction();
        return action ? String(action->getTitle()).text8() : std::string();
    }
    bool recordedNothing() const { return undoAction() == historyBefore; }

    ProjectListScope projects;
    IPtr<PArrangement> project;
    MRoot* root = nullptr;
    MTrackEvent* track = nullptr;
    TransportDevice* device = nullptr;
    GAction* historyBefore = nullptr;
    int32_t asked = 0;
};

} // namespace vorn::test
