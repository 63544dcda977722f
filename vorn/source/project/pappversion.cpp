// PAppVersion: the version record's construction, comparison and stored forms.
#include "project/pappversion.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"

#include <cstring>
#include <iterator>

namespace vorn {

namespace {
FUnknown* createAppVersion() { return new PAppVersion; }

// The interface languages a project file names, by their two-letter codes.
constexpr const char* kLanguageCodes[] = {"us", "de", "fr", "jp", "es", "it", "ar", "bg", "ca", "zh",
                                          "cs", "da", "el", "fi", "he", "hu", "is", "ko", "nl", "no",
                                          "pl", "pt", "ro", "ru", "hr", "sr", "sk", "sq", "sv", "th"};

const char* currentLanguageCode()
{
    const char* code = UTranslator::instance().currentLanguageCode();
    if (code)
        for (const char* known : kLanguageCodes)
            if (std::strcmp(known, code) == 0)
                return known;
    return kLanguageCodes[0];
}

bool sameText(const String& a, const ConstString& b) { return a.length() == b.length() && a.compare(b) == 0; }
} // namespace

MetaClass PAppVersion::metaClass("PAppVersion", &createAppVersion, nullptr, &CmObject::metaClass, 2);
namespace {
MetaClass gAppVersionAlias(PAppVersion::metaClass, "Application Version");
}

PAppVersion::PAppVersion(const ConstString& application, const ConstString& version, int32_t internalNumber)
    : application_(application), version_(version), buildDate_("Mar 13 2012"), internalNumber_(internalNumber),
      platform_("WIN64"), language_(currentLanguageCode()), encoding_("UTF-8")
{
}

PAppVersion::PAppVersion(const PAppVersion& other)
    : CmObject(), application_(other.application_), version_(other.version_), buildDate_(other.buildDate_),
      internalNumber_(other.internalNumber_), platform_(other.platform_), flavour_(other.flavour_),
      language_(other.language_), encoding_(other.encoding_)
{
}

bool PAppVersion::isSameVersion(const ConstString& application, const ConstString& version) const
{
    return sameText(application_, application) && sameText(version_, version);
}

bool PAppVersion::getDisplayText(String& text) const
{
    text = application_;
    text.append8(" ");
    text.append(version_);
    return true;
}

bool PAppVersion::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return writeArchivedString(streamer, application_) && writeArchivedString(streamer, version_)
           && writeArchivedString(streamer, buildDate_) && streamer.writeInt32(internalNumber_)
           && writeArchivedString(streamer, platform_) && writeArchivedString(streamer, flavour_)
           && writeArchivedString(streamer, encoding_) && writeArchivedString(streamer, language_);
}

bool PAppVersion::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    const int16_t version = archive.getVersion();
    if (!readArchivedString(streamer, application_) || !readArchivedString(streamer, version_)
        || !readArchivedString(streamer, buildDate_) || !streamer.readInt32(internalNumber_))
        return false;
    platform_ = "";
    if (version > 0 && !readArchivedString(streamer, platform_))
        return false;
    flavour_ = "";
    encoding_ = "";
    language_ = "";
    if (version < 2)
        return true;
    return readArchivedString(streamer, flavour_) && readArchivedString(streamer, encoding_)
           && readArchivedString(streamer, language_);
}

bool PAppVersion::store(FAttributes& attributes) const
{
    attributes.setString("Application", application_, true);
    attributes.setString("Version", version_, true);
    attributes.setString("BuildDate", buildDate_, true);
    attributes.setInt("InternalNumber", internalNumber_);
    attributes.setString("Platform", platform_, true);
    if (!flavour_.isEmpty())
        attributes.setString("Flavour", flavour_, true);
    attributes.setString("Encoding", encoding_, true);
    attributes.setString("Language", language_, true);
    return true;
}

bool PAppVersion::restore(const FAttributes& attributes)
{
    String application;
    String version;
    if (!attributes.getString("Application", application) || !attributes.getString("Version", version))
        return false;
    application_ = application;
    version_ = version;
    attributes.getString("BuildDate", buildDate_);
    attributes.getInt32("InternalNumber", internalNumber_);
    attributes.getString("Platform", platform_);
    for (auto [key, field] : {std::pair{"Flavour", &flavour_}, {"Encoding", &encoding_}, {"Language", &language_}})
        if (!attributes.getString(key, *field))
            *field = "";
    return true;
}

} // namespace vorn
