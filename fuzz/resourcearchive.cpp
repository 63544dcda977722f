// Fuzz harness of the resource archive and the file archive under it: the directory read, the
// entry tree listed and every file entry read through its (decompressing) stream; then, over the
// input as a file, the entries extracted and opened for writing and the archive rewritten into a
// new file, which must hold every entry whole. The rewrite reads every entry whole several times,
// so it runs only over archives of few entries whose contents are small together.
#include "storage/fcompressionengine.h"
#include "fuzzinput.h"
#include "storage/fnfilesystem.h"
#include "storage/fpath.h"
#include "storage/fresourcearchive.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;

namespace {

constexpr int32_t kMaxChangedEntries = 16;
constexpr size_t kMaxRewrittenEntries = 64;
constexpr int64_t kMaxRewrittenBytes = int64_t(1) << 20;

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

IPtr<FNPath> nativePath(const std::string& text, uint16_t kind)
{
    String native;
    native.assignUtf8(text.c_str());
    return IPtr<FNPath>::adopt(new FNPath(native, kind));
}

// The file entries of the tree in the order a rewrite copies them.
void collectFiles(FFileArchiveNode* folder, std::vector<FFileArchiveNode*>& files)
{
    for (FFileArchiveNode* node = folder->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->isFolder())
            collectFiles(node, files);
        else if (!node->isDeleted())
            files.push_back(node);
    }
}

// The whole content of the entry as the archive gives it; false when it cannot be opened or its
// stream reports a failure at the end.
bool contentOf(FResourceArchive& archive, FFileArchiveNode* node, std::string& content)
{
    FStream* stream = archive.openEntry(node, kStreamRead, nullptr);
    if (!stream)
        return false;
    char block[65536];
    for (int64_t got; (got = stream->readRaw(block, sizeof block)) > 0;)
        content.append(block, size_t(got));
    const bool ok = stream->isOk();
    archive.closeStream(stream);
    return ok;
}

// Whether the archive is small enough for the rewrite: few file entries, and what they read, up
// to the limit, within it together. Their contents are measured, not their records, which may
// claim less than a zlib bomb gives or many records share one blob.
bool fitsRewrite(FResourceArchive& archive)
{
    std::vector<FFileArchiveNode*> files;
    if (FFileArchiveNode* root = archive.getRoot())
        collectFiles(root, files);
    if (files.size() > kMaxRewrittenEntries)
        return false;
    int64_t total = 0;
    char block[4096];
    for (FFileArchiveNode* node : files) {
        FStream* stream = archive.openEntry(node, kStreamRead, nullptr);
        if (!stream)
            continue;
        for (int64_t got; total <= kMaxRewrittenBytes && (got = stream->readRaw(block, sizeof block)) > 0;)
            total += got;
        archive.closeStream(stream);
        if (total > kMaxRewrittenBytes)
            return false;
    }
    return true;
}

// Extracts the first entries and opens them for writing (which copies them into the cache).
void changeEntries(FResourceArchive& archive, FFileArchiveNode* folder, FNPath* destination, int32_t& budget)
{
    for (FFileArchiveNode* node = folder->getFirstChild(); node && budget > 0; node = node->getNextSibling()) {
        if (node->isFolder()) {
            changeEntries(archive, node, destination, budget);
            continue;
        }
        --budget;
        FPath path;
        node->getPath(path);
        archive.extractFile(&path, destination, nullptr);
        if (FStream* stream = archive.openStream(&path, kStreamRead | kStreamWrite, nullptr))
            archive.closeStream(stream);
    }
}

// A rewrite that answers true has copied every entry whole: each entry of the new file reads the
// bytes the entry of the input holds, as many as its directory record gives.
void checkRewrite(FResourceArchive& source, const IPtr<FNPath>& written)
{
    auto copy = IPtr<FResourceArchive>::adopt(new FResourceArchive(written));
    if (!copy->open() || !source.getRoot() || !copy->getRoot())
        std::abort();
    std::vector<FFileArchiveNode*> before;
    std::vector<FFileArchiveNode*> after;
    collectFiles(source.getRoot(), before);
    collectFiles(copy->getRoot(), after);
    if (before.size() != after.size())
        std::abort();
    for (size_t i = 0; i < before.size(); ++i) {
        std::string original;
        std::string copied;
        if (!contentOf(source, before[i], original) || int64_t(original.size()) != before[i]->getSize() ||
            !contentOf(*copy, after[i], copied) || copied != original)
            std::abort();
    }
}

void rewriteFile(const uint8_t* data, size_t size)
{
    const std::string& folder = fuzz::processFolder();
    fuzz::writeFile(folder + "/input.trf", data, size);
    const IPtr<FNPath> output = nativePath(folder + "/output.trf", kFile);
    const IPtr<FNPath> extracted = nativePath(folder + "/extracted", kFolder);
    FNFileSystem& native = FNFileSystem::instance();
    native.createFolder(extracted);
    {
        auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(nativePath(folder + "/input.trf", kFile)));
        archive->setCacheFolder(nativePath(folder + "/cache", kFolder));
        if (archive->open()) {
            int32_t budget = kMaxChangedEntries;
            changeEntries(*archive, archive->getRoot(), extracted, budget);
            if (archive->rewrite(0, output, nullptr))
                checkRewrite(*archive, output);
        }
    }
    native.removeFolder(extracted, true);
    native.deleteFile(output);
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
    const bool small = fitsRewrite(*archive);
    archive->close();
    if (small)
        rewriteFile(data, size);
    return 0;
}
