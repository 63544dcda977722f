// Fuzz harness of the preset stores: the first byte chooses the document of the in-memory lists
// ("RAMPresets.xml"), a list's own file (".pxml") or the legacy binary store, which a pool reads
// as at start-up; every list and preset it read is then walked, and the pool saved into another
// folder, from which a new pool must load again. Or it chooses a preset file of a folder list
// (as the key-commands and preference presets keep theirs), read as the preset menu loads it; a
// preset read is stored again as a new file of the list, which must read back.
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
        CmObject* object = list.getPresetObject(i);
        // A folder list reads the object from its file and hands out a reference of its own.
        if (object && list.getStorageKind() == kPresetListFolder)
            object->release();
        list.isRenamed(i);
    }
    for (int32_t i = 0; depth < 16 && i < list.countSubLists(); ++i)
        if (FPresetList* sub = list.getSubList(i))
            walk(*sub, depth + 1);
}

// The bytes as the preset "Fuzzed" of the folder list "Key Commands" below the process's folder.
void readFolderPreset(const uint8_t* data, size_t size)
{
    const FNPath base = emptyFolder("folder");
    const fs::path listFolder = fs::path(fuzz::processFolder()) / "folder" / "Presets" / "Key Commands";
    fs::create_directories(listFolder);
    fuzz::writeFile((listFolder / "Fuzzed.xml").string(), data, size);
    auto pool = IPtr<FPresetPool>::adopt(new FPresetPool);
    FPresetList* list = pool->getPresetList(u"Key Commands", kPresetListFolder, &base);
    if (!list)
        std::abort();
    walk(*list, 0);
    if (CmObject* object = list->getPresetObject(0)) {
        // A folder list writes the object to a file and leaves the reference with the caller.
        const int32_t again = list->addPreset(object, u"Again", true, -1);
        object->release();
        CmObject* reread = again >= 0 ? list->getPresetObject(again) : nullptr;
        if (again >= 0 && !reread)
            std::abort();
        if (reread)
            reread->release();
    }
    list->releaseList();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t form = data[0] % 4;
    ++data;
    --size;
    if (form == 3) {
        readFolderPreset(data, size);
        return 0;
    }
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
