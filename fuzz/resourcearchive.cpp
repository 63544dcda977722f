// Fuzz harness of the resource archive and the file archive under it: the directory read, the
// entry tree listed and every file entry read through its (decompressing) stream.
#include "storage/fcompressionengine.h"
#include "fuzzinput.h"
#include "storage/fpath.h"
#include "storage/fresourcearchive.h"

using namespace vorn;

namespace {

void readAll(FStream& stream)
{
    char block[4096];
    for (int32_t i = 0; i < 256 && stream.readRaw(block, sizeof block) > 0; ++i) {
    }
}

void readEntries(FResourceArchive& archive, FFileArchiveNode* folder, int32_t& budget)
{
    for (FFileArchiveNode* node = folder->getFirstChild(); node && --budget > 0; node = node->getNextSibling()) {
        if (node->isFolder()) {
            readEntries(archive, node, budget);
            continue;
        }
        FPath path;
        node->getPath(path);
        if (FStream* stream = archive.openStream(&path, kStreamRead, nullptr)) {
            archive.getStreamSize(stream);
            readAll(*stream);
            archive.closeStream(stream);
        }
        if (FStream* raw = archive.openSubStream(node)) {
            readAll(*raw);
            archive.closeStream(raw);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool engine = ZLib::registerZLibEngine();
    (void)engine;
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(static_cast<FStream*>(stream.get())));
    if (!archive->open())
        return 0;
    String listing;
    archive->dump(listing);
    int32_t budget = 1024;
    if (FFileArchiveNode* root = archive->getRoot())
        readEntries(*archive, root, budget);
    archive->close();
    return 0;
}
