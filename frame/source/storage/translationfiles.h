// TranslationFiles, the translator's whole-file reads and writes through the native file system
// in the settings and program folders of the application.
#pragma once

#include "collect/utranslator.h"

namespace vorn {

// Installed into the translator by a static initialiser of its source. Any thread, one call at a
// time per file.
class TranslationFiles final : public ITranslationFiles
{
public:
    // Appends the file's bytes to out; false when it cannot be opened, a read fails (the bytes read
    // before stay in out) or out stays empty.
    bool readFile(const FPath& path, Buffer& out) override;
    bool readSettingsFile(const char16_t* name, Buffer& out) override;
    bool readProgramFile(const char16_t* name, Buffer& out) override;
    // False when a write fails or falls short, or the written file cannot be put in place of the
    // old one, which then stays as it was; a negative size or missing bytes write nothing.
    bool writeSettingsFile(const char16_t* name, const void* data, int32_t size) override;
};

} // namespace vorn
