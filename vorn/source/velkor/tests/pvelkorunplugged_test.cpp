// Tests of the dialog shown when the audio device in use is unplugged: its message and driver
// choice, the device reattached when the user goes on with the same driver, and left unplugged
// when the user cancels.
#include "velkor/pvelkorunpluggeddialogcontroller.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkordevicevalue.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"

#include "base/textconvert.h"
#include "devices/pport.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorn {
namespace {

using testing::RecordingEngine;
using testing::VelkorComponent;
using testing::deliverUntil;

// The null device open with one connected output, the skin pack that holds the dialog loaded.
class UnpluggedDeviceTest : public shelltest::ShellTest
{
protected:
    UnpluggedDeviceTest()
    {
        skin_.emplace();
        manager_ = IPtr<PVelkorManager>::adopt(new PVelkorManager(component_.get()));
        manager_->setEngine(engine_.get());
        device_ = manager_->selectDriver(kVelkorNullDriverName, true);
        if (device_)
            device_->getInput(0)->connect(peer_.get());
    }
    ~UnpluggedDeviceTest() override
    {
        manager_->stopStreaming();
        peer_->disconnectAll();
        manager_ = nullptr;
        skin_.reset();
    }

    // Unplugs the device; true once the front end has taken its driver device away.
    bool unplug()
    {
        void* object = nullptr;
        if (component_.get()->getOpenDevice(0)->queryInterface(kIVelkorNullDeviceId.bytes, &object) != kResultOk)
            return false;
        auto* hardware = static_cast<IVelkorNullDevice*>(object);
        const int32_t heard = engine_->count("blockSizeChanged");
        hardware->unplug();
        hardware->release();
        return deliverUntil([&] { return engine_->count("blockSizeChanged") > heard; });
    }

    std::optional<testing::ProgramSkin> skin_;
    VelkorComponent component_;
    IPtr<RecordingEngine> engine_ = IPtr<RecordingEngine>::adopt(new RecordingEngine());
    IPtr<PVelkorManager> manager_;
    PVelkorDevice* device_ = nullptr;
    IPtr<PPort> peer_ = IPtr<PPort>::adopt(new PMultiOutput(nullptr, "engine out"));
};

TEST_F(UnpluggedDeviceTest, NamesTheLostDeviceAndOffersItsDriver)
{
    ASSERT_NE(device_, nullptr);
    auto dialog = IPtr<PVelkorUnpluggedDialogController>::adopt(new PVelkorUnpluggedDialogController(device_, 0));
    auto* message = static_cast<UStringValue*>(dialog->getValue("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::string(String(message->getString()).text8()),
              std::string("[ASIO MESSAGE: Device ") + device_->getDeviceNodeName() + " removed]");
    ASSERT_TRUE(dialog->findValue(PVelkorUnpluggedDialogController::kDriverTag)->isTypeOf("PVelkorDeviceValue", true));
    EXPECT_EQ(dialog->getChosenDriver(), manager_->countDrivers() - 1);
    // Not shown in a window: an idle closes nothing.
    FMessage idle("Idle");
    EXPECT_EQ(dialog->notify(&idle), 0);
}

// The device's name is UTF-8; the message shows it whole, not each byte as a code-page character.
TEST_F(UnpluggedDeviceTest, NamesALostDeviceNamedOutsideAsciiWhole)
{
    ASSERT_NE(device_, nullptr);
    for (const char* name : {"F\xC3\xA4hre", "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBC"}) {
        device_->setDeviceNodeName(name);
        auto dialog = IPtr<PVelkorUnpluggedDialogController>::adopt(new PVelkorUnpluggedDialogController(device_, 0));
        auto* message = static_cast<UStringValue*>(dialog->getValue("message"));
        ASSERT_NE(message, nullptr);
        String shown(message->getString());
        shown.toMultiByte(kCodePageUtf8);
        EXPECT_EQ(std::string(shown.text8()), std::string("[ASIO MESSAGE: Device ") + name + " removed]");
    }
}

TEST_F(UnpluggedDeviceTest, GoingOnWithTheSameDriverReattachesTheDeviceWithItsConnections)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    ASSERT_NE(device_, nullptr);
    // The dialog's OK, with the device's own driver chosen.
    pressKey(shelltest::kVkReturn);
    ASSERT_TRUE(unplug());
    EXPECT_EQ(manager_->getCurrentDevice(), device_);
    EXPECT_NE(device_->getDriverDevice(), nullptr);
    EXPECT_NE(static_cast<PVelkorDevicePort*>(device_->getInput(0))->getChannel(), nullptr);
    EXPECT_EQ(device_->getInput(0)->countConnections(), 1);
}

TEST_F(UnpluggedDeviceTest, CancellingLeavesTheDeviceUnpluggedWithItsConnections)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    ASSERT_NE(device_, nullptr);
    pressKey(shelltest::kVkEscape);
    ASSERT_TRUE(unplug());
    EXPECT_EQ(manager_->getCurrentDevice(), device_);
    EXPECT_EQ(device_->getDriverDevice(), nullptr);
    EXPECT_EQ(device_->getInput(0)->countConnections(), 1);
}

} // namespace
} // namespace vorn
