// Benchmark of rewriting a resource archive whose one folder holds many small entries: the time
// per entry at growing folder sizes, beside reading the same entries' bytes back from the
// archive one by one. A rewrite that stays proportional to the entries keeps the ratio flat.
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorn {
namespace {

IPtr<FNPath> nativePath(const std::string& text, uint16_t kind)
{
    String path;
    path.assignUtf8(text.c_str());
    return IPtr<FNPath>::adopt(new FNPath(path, kind));
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// A temporary folder holding "src/<n files of 16 bytes>" and "src.trf", the archive built from it.
class ArchiveOfOneFolder
{
public:
    explicit ArchiveOfOneFolder(int32_t entries)
    {
        initApplicationFolders();
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/vorn-archive-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        const std::string source = root_ + "/src";
        ::mkdir(source.c_str(), 0700);
        for (int32_t k = 0; k < entries; ++k) {
            const std::string file = source + "/entry" + std::to_string(k) + ".bin";
            FILE* out = std::fopen(file.c_str(), "wb");
            if (!out || std::fwrite("0123456789abcdef", 1, 16, out) != 16 || std::fclose(out) != 0)
                std::abort();
        }
        archive_ = IPtr<FResourceArchive>::adopt(new FResourceArchive(nativePath(root_ + "/src.trf", kFile)));
        if (!archive_->createFromFolder(nativePath(source, kFolder), 0, nullptr, nullptr))
            std::abort();
    }
    ~ArchiveOfOneFolder()
    {
        archive_ = nullptr;
        ::nftw(root_.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ArchiveOfOneFolder(const ArchiveOfOneFolder&) = delete;
    ArchiveOfOneFolder& operator=(const ArchiveOfOneFolder&) = delete;

    FResourceArchive& archive() { return *archive_; }
    IPtr<FNPath> target() const { return nativePath(root_ + "/copy.trf", kFile); }

private:
    std::string root_;
    IPtr<FResourceArchive> archive_;
};

void BM_RewriteOfOneLargeFolderVsReadingItsEntries(benchmark::State& state)
{
    const auto entries = int32_t(state.range(0));
    ArchiveOfOneFolder folder(entries);
    FResourceArchive& archive = folder.archive();
    IPtr<FNPath> target = folder.target();
    bench::compareSideBySide(
        state, 1,
        [&] {
            if (!archive.rewrite(0, target, nullptr))
                std::abort();
        },
        [&] {
            // The entries in the order of the folder, found by walking it, not by their paths.
            char bytes[16];
            for (FFileArchiveNode* child = archive.getRoot()->getFirstChild(); child; child = child->getNextSibling()) {
                FStream* stream = archive.openSubStream(child);
                if (!stream || stream->readRaw(bytes, 16) != 16)
                    std::abort();
                archive.closeStream(stream);
            }
        });
    state.counters["entries"] = entries;
    state.counters["nsPerEntry"] = state.counters["ns"] / entries;
}
BENCHMARK(BM_RewriteOfOneLargeFolderVsReadingItsEntries)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
