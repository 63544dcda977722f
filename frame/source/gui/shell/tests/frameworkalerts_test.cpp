// Tests of the alerts of the layers below the user interface, shown as alert boxes.
#include "collect/translationreader.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/fresourcearchive.h"
#include "storage/tests/archivetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// The alert needs the GUI: a headless display and a controller, with input posted for the box.
class FResourceArchiveAlertTest : public shelltest::ShellTest
{
protected:
    void SetUp() override { prepareArchiveTests(); }
    void TearDown() override { FResourceArchive::setShowErrors(false); }

    TempFolder temp;
};

TEST_F(FResourceArchiveAlertTest, UnknownEngineShowsTheAlertOnlyWhenSwitchedOn)
{
    temp.write("unknown.trf", unknownEngineArchive());
    temp.write("header.trf", "Tarvolund Resource File\n" + std::string(16, '\0'));
    const struct
    {
        const char* file;
        bool showErrors;
        bool alert;
    } cases[] = {
        {"unknown.trf", false, false},
        {"unknown.trf", true, true},
        {"header.trf", true, false},
    };
    for (const auto& row : cases) {
        FResourceArchive::setShowErrors(row.showErrors);
        EXPECT_EQ(FResourceArchive::getShowErrors(), row.showErrors);
        // Return closes the alert when one comes; otherwise it stays unread.
        pressKey(shelltest::kVkReturn);
        EXPECT_FALSE(openArchive(temp, row.file)) << row.file;
        EXPECT_EQ(display().hasPendingEvents(), !row.alert) << row.file << " " << row.showErrors;
        display().processEvents(0);
    }
}

// The translator's messages (a translation file that fails to parse, the request to restart after
// a language change) reach the user as alert boxes.
class TranslationAlertTest : public shelltest::ShellTest
{
};

TEST_F(TranslationAlertTest, TranslatorMessagesShowAnAlert)
{
    // Return closes the alert when one comes; otherwise it stays unread.
    pressKey(shelltest::kVkReturn);
    showTranslationAlert(u"You must restart the application for the language switch to take effect.");
    EXPECT_FALSE(display().hasPendingEvents()) << "the alert took the key";
    display().processEvents(0);
}

} // namespace
} // namespace vorn
