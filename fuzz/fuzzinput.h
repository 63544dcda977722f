// Helpers of the fuzz harnesses: the input bytes as a stream, as 8-bit and as 16-bit text, and
// folders for the harnesses that read files.
#pragma once

#include "base/fobject.h"
#include "collect/fmemorystream.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::fuzz {

// A new owning memory stream holding a copy of the bytes, positioned at the start.
IPtr<FMemoryStream> streamOf(const uint8_t* data, size_t size);

// The bytes as a terminated 8-bit text, cut at the first zero byte.
std::string text8Of(const uint8_t* data, size_t size);

// A folder of the process's own below /tmp, made on the first call and removed with its
// contents when the process ends; aborts when it cannot be made.
const std::string& processFolder();

// Writes the bytes as the file at the path, replacing what was there; aborts when they cannot
// all be written, so that no harness reads a cut file as the input.
void writeFile(const std::string& path, const uint8_t* data, size_t size);

// Every two bytes (low byte first) as one UTF-16 unit, so that any unit, lone surrogates
// included, can appear; cut at the first zero unit; an odd last byte is dropped.
std::u16string text16Of(const uint8_t* data, size_t size);

} // namespace vorn::fuzz
