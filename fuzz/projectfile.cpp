// Fuzz harness of the binary project file: the RIFF archive "PRVK" with the writer's version
// record, the project document, its window layout and its workspaces, read as the program opens a
// project and, when read, written back; and its writer's version record read alone, as a Save As
// over the file reads it before asking. The workspace functions are switched on as the program
// does at start-up, so that the workspaces part is read; they are restored into the window manager
// as the project's activation does, and the manager is returned to its first state afterwards.
#include "fuzzinput.h"
#include "project/pprojectfile.h"
#include "collect/fattributes.h"
#include "gui/workspace/uwindowmanager.h"

using namespace vorn;

namespace {
// The manager's workspaces as they stand right after start-up.
const FAttributes& firstWorkspaces()
{
    static const IPtr<FAttributes> first = [] {
        UWindowManager& manager = UWindowManager::instance();
        manager.initialize();
        auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
        manager.storeWorkspaces(*attributes);
        return attributes;
    }();
    return *first;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FAttributes& first = firstWorkspaces();
    PProjectFile::readWriter(*fuzz::streamOf(data, size), ConstString("Vorn"));
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    PProjectFileContents contents;
    String error;
    if (!PProjectFile::read(*stream, ConstString("Vorn"), contents, error))
        return 0;
    UWindowManager& manager = UWindowManager::instance();
    if (FAttributes* workspaces = contents.document->getProjectLayouts())
        manager.restoreWorkspaces(*workspaces);
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    PProjectFile::write(*out, *contents.version, *contents.document, error);
    manager.restoreWorkspaces(first);
    return 0;
}
