// The input helpers of the fuzz harnesses.
#include "fuzzinput.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vorn::fuzz {

IPtr<FMemoryStream> streamOf(const uint8_t* data, size_t size)
{
    // The stream is adopted straight away, so the IPtr owns it before anything is written.
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (size > 0)
        stream->writeRaw(data, int64_t(size));
    stream->rewind();
    return stream;
}

std::string text8Of(const uint8_t* data, size_t size)
{
    // memchr needs a valid pointer even for a length of 0, so empty input skips it.
    const void* zero = size > 0 ? std::memchr(data, 0, size) : nullptr;
    // The bytes 41 42 00 43 give length 2; without a zero byte the whole size counts.
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
    return std::string(reinterpret_cast<const char*>(data), length);
}

namespace {

struct ProcessFolder
{
    ProcessFolder()
    {
        char pattern[] = "/tmp/vorn-fuzz-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern is a writable array.
        if (!mkdtemp(pattern))
            std::abort();
        path = pattern;
    }
    ~ProcessFolder()
    {
        // With an error code remove_all reports failure without a filesystem exception, which
        // would end the process if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

} // namespace

const std::string& processFolder()
{
    static const ProcessFolder folder;
    return folder.path;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Closing flushes buffered bytes, so the check below also catches late write errors.
    out.close();
    if (!out)
        std::abort();
}

std::u16string text16Of(const uint8_t* data, size_t size)
{
    std::u16string text;
    text.reserve(size / 2);
    // Writing i + 1 < size avoids the wrap of size - 1 at 0; five bytes give two units.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

} // namespace vorn::fuzz
