// The rig of the project sessions with the engine: the project list, installed before the engine
// so that the engine hears which project becomes the active one; the engine over the null
// device; the projects' folders below a folder of the test's own, the writer their files name, and
// takes and freezes made in the active project.
#pragma once

#include "project/pappversion.h"
#include "project/tests/projecttesting.h"
#include "vstmixer/tests/takerigtesting.h"
#include "vstprocessor/vstexport.h"
#include "vstprocessor/vstfreezeexporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vorn::test {

class ProjectEngineSession : public ::testing::Test,
                             protected ProjectListScope,
                             protected taketest::LateTransport,
                             public taketest::TakeRig
{
protected:
    // The folder's name begins with the prefix and ends with the test's name.
    explicit ProjectEngineSession(const char* prefix)
        : TakeRig(folderOfTest()),
          base(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-"
                                                         + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
    }
    ~ProjectEngineSession() override { std::filesystem::remove_all(base); }

    // A take recorded on the armed track, whole; its file.
    std::filesystem::path recordArmedTake()
    {
        const std::string path = channel->getRecordFilePath();
        EXPECT_TRUE(punchIn());
        runFor(0.3);
        EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
        EXPECT_NO_FATAL_FAILURE(taketest::expectWholeAndInOrder(taketest::readTake(path), 44100));
        return path;
    }

    // A new channel of the active project frozen into the folder; the frozen file (empty when no
    // channel was made). The channel goes again, its file staying.
    std::filesystem::path freezeNewChannel(const std::filesystem::path& folder)
    {
        VSTAudioChannel* frozen = makeChannel();
        if (!frozen) {
            ADD_FAILURE() << "no channel";
            return {};
        }
        VstExporter::setPause([](int32_t) {});
        auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder.c_str(), {frozen}));
        const bool froze = freeze->freeze(0.0, 0.05, 0.1, false);
        VstExporter::setPause(nullptr);
        EXPECT_TRUE(froze);
        // The run stopped the engine clock with the transport, as a freeze does; the next take's
        // clock runs from project position 0 again, as a started transport makes it.
        VstProcessTimer::getInstance()->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
        const std::filesystem::path file = frozen->getFrozenStream();
        freeze = {};
        deck->removeChannel(frozen);
        return file;
    }

    const std::filesystem::path base;
    IPtr<PAppVersion> writer = IPtr<PAppVersion>::adopt(new PAppVersion(ConstString("Vorn"), ConstString("1"), 300));
};

} // namespace vorn::test
