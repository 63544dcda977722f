// The reference of the file-save benchmarks: a file's bytes written as a save puts them in place,
// with one fwrite.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace vorn::bench {

// The whole file; empty when it cannot be read.
inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes go to a temporary file with one fwrite, which is synchronised and renamed over the
// target. Failures are not reported: the timing only wants the system calls made.
inline void saveWithOneWrite(const std::string& bytes, const std::string& temporary, const std::string& target)
{
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return;
    benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), file));
    std::fflush(file);
    ::fsync(::fileno(file));
    std::fclose(file);
    std::rename(temporary.c_str(), target.c_str());
}

} // namespace vorn::bench
