// PAppVersion, the record of the application that wrote a project file: name, version, build,
// platform, language and text encoding, in the file's part "Version".
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

// A value object; GUI thread.
class PAppVersion : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PAppVersion, CmObject)

    // Projects whose writer's internal number is below this are converted when opened.
    static constexpr int32_t kConversionLimit = 200;

    // All texts empty, internal number 0.
    PAppVersion() = default;
    // The record of the running application: the build date "Mar 13 2012", the platform
    // "WIN64", no flavour, the encoding "UTF-8" and the code of the interface language.
    PAppVersion(const ConstString& application, const ConstString& version, int32_t internalNumber);
    PAppVersion(const PAppVersion& other);
    PAppVersion& operator=(const PAppVersion&) = delete;

    CmObject* clone() const override { return new PAppVersion(*this); }

    // Whether both texts equal the record's, letter case counting.
    bool isSameVersion(const ConstString& application, const ConstString& version) const;
    // Replaces the text with the application's name, a blank and the version; true.
    bool getDisplayText(String& text) const;

    const String& getApplication() const { return application_; }
    const String& getVersion() const { return version_; }
    const String& getBuildDate() const { return buildDate_; }
    int32_t getInternalNumber() const { return internalNumber_; }
    const String& getPlatform() const { return platform_; }
    const String& getFlavour() const { return flavour_; }
    const String& getLanguage() const { return language_; }
    const String& getEncoding() const { return encoding_; }

    // Application, version, build date, the int32 internal number, platform, flavour,
    // encoding and language. Reading follows the stored class version: version 0 has no
    // platform, versions below 2 no flavour, encoding or language (they read empty). True
    // unless a text or the number cannot be read.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // "Application", "Version", "BuildDate", "InternalNumber", "Platform", "Flavour" (only
    // when not empty), "Encoding", "Language". Restoring answers false, the record unchanged,
    // without both "Application" and "Version"; a missing flavour, encoding or language reads
    // empty.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

private:
    String application_;
    String version_;
    String buildDate_;
    int32_t internalNumber_ = 0;
    String platform_;
    String flavour_;
    String language_;
    String encoding_;
};

} // namespace vorn
