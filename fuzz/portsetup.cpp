// Fuzz harness of the port set-up file ("Port Setup"): the bytes stand as the user's file, the
// registry loads it, a "system" port registers (taking the settings stored for it) and is asked
// for as a mapped replacement, and the file is saved again: a saved file must load back.
#include "collect/fnode.h"
#include "devices/pport.h"
#include "devices/pportregistry.h"
#include "fuzzinput.h"
#include "storage/applicationfolders.h"
#include "storage/fattributedocument.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstdlib>

using namespace vorn;

namespace {

// The seeds store settings and mappings for this port.
class SystemPort : public POutput
{
public:
    using POutput::POutput;
    const char* getType() const override { return "midi"; }
    const char* getSubType() const override { return "system"; }
};

// The settings file's place, with the user settings folder inside the process's folder.
IPtr<FNPath> setupFile()
{
    static const bool placed = [] {
        ::setenv("XDG_CONFIG_HOME", (fuzz::processFolder() + "/config").c_str(), 1);
        return initApplicationFolders();
    }();
    if (!placed)
        std::abort();
    return IPtr<FNPath>::adopt(newAttributeDocumentPath(ConstString("Port Setup"), kUserSettingsFolder));
}

void writeSetup(FNPath* path, const uint8_t* data, size_t size)
{
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(path, kStreamWrite, nullptr);
    if (!stream || stream->writeRaw(data, static_cast<int64_t>(size)) != static_cast<int64_t>(size))
        std::abort();
    files.closeStream(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FNPath> path = setupFile();
    if (!path)
        std::abort();
    writeSetup(path, data, size);
    PPortRegistry& registry = PPortRegistry::instance();
    if (!registry.loadSetup())
        return 0;
    auto device = IPtr<FNode>::adopt(new FNode("Fuzz Card", nullptr));
    auto port = IPtr<PPort>::adopt(new SystemPort(device, "Out 1"));
    registry.registerPort(port);
    registry.findMappedPort("O|Gone Card|Out 1");
    registry.findStoredSettings("I|Fuzz Card|Out 1");
    registry.unregisterPort(port);
    // What the registry writes, it reads back.
    if (registry.saveSetup() && FNFileSystem::instance().exists(path) && !registry.loadSetup())
        std::abort();
    return 0;
}
