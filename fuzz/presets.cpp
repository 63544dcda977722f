// Fuzz harness of the preset stores: the first byte chooses the document of the in-memory lists
// ("RAMPresets.xml"), a list's own file (".pxml") or the legacy binary store, which a pool reads
// as at start-up; every list and preset it read is then walked, and the pool saved into another
// folder, from which a new pool must load again.
#include "collect/cmstreamcontext.h"
#include "fuzzinput.h"
#include "storage/cmobjectarchive.h"
#include "storage/fnpath.h"
#include "storage/fpresetpool.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vorn;

namespace {

namespace fs = std::filesystem;

// The folder of the name in the process's folder, emptied (made when missing).
FNPath emptyFolder(const char* name)
{
    const fs::path folder = fs::path(fuzz::processFolder()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    String text;
    text.assignUtf8(folder.c_str());
    return FNPath(text, kFolder);
}

void walk(FPresetList& list, int32_t depth)
{
    for (int32_t i = 0; i < list.countPresets(); ++i) {
        list.getPresetName(i);
        list.getPresetObject(i);
        list.isRenamed(i);
    }
    for (int32_t i = 0; depth < 16 && i < list.countSubLists(); ++i)
        if (FPresetList* sub = list.getSubList(i))
            walk(*sub, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t form = data[0] % 3;
    ++data;
    --size;
    const FNPath read = emptyFolder("read");
    auto pool = IPtr<FPresetPool>::adopt(new FPresetPool);
    if (form == 2) {
        IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
        CmObjectArchive archive(*stream, false);
        pool->readBinary(archive);
    } else {
        const char* name = form == 0 ? "RAMPresets.xml" : "Fuzzed.pxml";
        fuzz::writeFile((fs::path(fuzz::processFolder()) / "read" / name).string(), data, size);
        pool->load(read);
    }
    for (int32_t i = 0; i < pool->countLists(); ++i)
        walk(*pool->listAt(i), 0);
    if (pool->countLists() == 0)
        return 0;
    const FNPath saved = emptyFolder("saved");
    pool->save(saved);
    auto again = IPtr<FPresetPool>::adopt(new FPresetPool);
    if (!again->load(saved))
        std::abort();
    return 0;
}
