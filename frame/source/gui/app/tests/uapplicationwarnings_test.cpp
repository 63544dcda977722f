// Tests of the start-up warnings' alert and their export as a text file.
#include "gui/app/uapplication.h"

#include "collect/cmdate.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/shell/ualertbox.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;

// The bytes of a 16-bit little-endian text.
std::string littleEndian(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

// Gives the tests an application that collects its warnings, under a fixed name, because the
// exported title begins with the application name.
class ApplicationWarnings : public shelltest::ShellTest
{
protected:
    ApplicationWarnings()
    {
        // The name is shared by the whole process, so it is copied here before being replaced and
        // put back by the destructor, also after a failed test.
        savedName_.assign(getApplicationName());
        setApplicationName(ConstString(u"Vorn"));
        application_->setCollectWarnings(true);
    }
    ~ApplicationWarnings() override
    {
        application_->release();
        setApplicationName(savedName_);
    }

    TempFolder temp_;
    String savedName_;
    // A counted object held by a bare pointer: the destructor gives back the reference that new
    // made. This initializer runs before the constructor body, so the object exists before the
    // name is changed.
    UApplication* application_ = new UApplication;
};

TEST_F(ApplicationWarnings, TheExportHoldsTitleDateDocumentAndEveryWarningBetweenRules)
{
    application_->addWarning(ConstString(u"Plug-in \u00abEchoes\u00bb is missing."));
    application_->addWarning(ConstString(u"Port 3 is gone."));
    IPtr<FNPath> document = temp_.path("songs/take.vorn");
    IPtr<FNPath> file = temp_.path("out/warnings.txt");
    // Both rounds export to the same path. The second text is shorter by the document line, so
    // comparing the whole file also shows that the first export was replaced, not appended to or
    // partly left behind.
    for (const FNPath* with : {static_cast<const FNPath*>(document.get()), static_cast<const FNPath*>(nullptr)}) {
        ASSERT_TRUE(application_->exportWarnings(*file, with));
        CmDate today;
        today.setToday();
        String date;
        ASSERT_TRUE(today.format(date, 1));
        const std::u16string rule(54, u'-');
        // The hex escape ends at the V because V is no hex digit. A name beginning with A to F
        // would be swallowed into the escape.
        std::u16string expected = u"\xFEFFVorn Warnings (" + std::u16string(date.text16()) + u")\r\n";
        if (with) {
            String path;
            with->getFullPath(path);
            expected += u"On loading: " + std::u16string(path.text16()) + u"\r\n";
        }
        expected += rule + u"\r\n\r\n" + u"Plug-in \u00abEchoes\u00bb is missing.\r\nPort 3 is gone.\r\n\r\n" + rule + u"\r\n";
        EXPECT_EQ(temp_.read("out/warnings.txt"), littleEndian(expected)) << (with ? "with" : "without") << " a document";
    }
}

TEST_F(ApplicationWarnings, AFileThatCannotBeWrittenIsAFailure)
{
    application_->addWarning(ConstString(u"One."));
    // A plain file stands where the export needs a folder, so the path cannot be created.
    temp_.write("blocker", "not a folder");
    IPtr<FNPath> file = temp_.path("blocker/warnings.txt");
    EXPECT_FALSE(application_->exportWarnings(*file, nullptr));
}

TEST_F(ApplicationWarnings, ClosingTheAlertEmptiesTheListAndTheKeyNames)
{
    for (uint8_t key : {kVkReturn, kVkEscape}) {
        // The second round also depends on the emptied key names: were "ports" still remembered,
        // this call would add nothing and the count below would be 1.
        application_->addWarningOnce("ports", ConstString(u"Ports are missing."));
        application_->addWarning(ConstString(u"Another."));
        ASSERT_EQ(application_->getWarnings().size(), 2u);
        // The key is given beforehand, since showWarnings comes back after the alert has closed.
        pressKey(key);
        application_->showWarnings(nullptr);
        EXPECT_TRUE(application_->getWarnings().empty());
    }
    application_->addWarningOnce("ports", ConstString(u"Ports are missing."));
    EXPECT_EQ(application_->getWarnings().size(), 1u) << "the key name was forgotten";
}

using WarningsExport = dialogtest::DialogTest;

// The user asks for the export and picks a file that cannot be written: the file keeps its
// content and the failure is told with its reason, where the export was dropped unsaid.
TEST_F(WarningsExport, AnExportThatCannotBeWrittenIsToldWithTheReason)
{
    IPtr<UApplication> application = IPtr<UApplication>::adopt(new UApplication);
    application->setCollectWarnings(true);
    application->addWarning(ConstString(u"Port 3 is gone."));
    // The steps have to be set up before showWarnings, which keeps control until the alert is
    // done. This one answers the alert, the next one the file choice.
    then([&] {
        UWindow* alert = dialogtest::ScriptedDisplay::frontModal();
        auto* shown = alert ? static_cast<CmObject*>(alert->getController()) : nullptr;
        // A failed ASSERT leaves just this lambda, which is enough to keep the null pointer from
        // being used below.
        ASSERT_TRUE(shown && shown->isTypeOf("UAlertController", true)) << "the warnings";
        static_cast<UAlertController*>(shown)->getValue("button2")->setInt(1, true);
    });
    std::string asked;
    std::string alerted;
    // A fatal failure inside the helper would return from the helper alone; the macro makes it end
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(thenSaveOverReadOnlyFile("Warnings.txt", "old", asked, alerted));
    application->showWarnings(nullptr);
    expectReadOnlyFileKept("Warnings.txt", "old", asked, alerted, "The warnings could not be exported.");
}

} // namespace
} // namespace vorn
