// The program's built-in translation resource "TRANSLATION.XML": the language list and the
// English texts of keys that carry a disambiguating suffix.
#include "collect/rawresourceref.h"

namespace vorn {

namespace {

constexpr char kBuiltInTranslation[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<!-- User-interface texts of the program -->\r\n"
    "<Translation>\r\n"
    "  <LanguageTable>\r\n"
    "    <language key=\"us\">American English</language>\r\n"
    "    <language key=\"de\">German</language>\r\n"
    "    <language key=\"fr\">French</language>\r\n"
    "    <language key=\"es\">Spanish</language>\r\n"
    "    <language key=\"it\">Italian</language>\r\n"
    "    <language key=\"jp\">Japanese</language>\r\n"
    "  </LanguageTable>\r\n"
    "  <StringTable>\r\n"
    "    <!-- Edit commands -->\r\n"
    "    <String Key=\"Copy{{Noun}}\">\r\n"
    "      <us>Copy</us>\r\n"
    "    </String>\r\n"
    "    <!-- Transport record modes -->\r\n"
    "    <String Key=\"Keep History[RM]\">\r\n"
    "      <us>Keep History</us>\r\n"
    "    </String>\r\n"
    "    <String Key=\"Cycle History + Replace[RM]\">\r\n"
    "      <us>Cycle History + Replace</us>\r\n"
    "    </String>\r\n"
    "    <String Key=\"Replace[RM]\">\r\n"
    "      <us>Replace</us>\r\n"
    "    </String>\r\n"
    "    <String Key=\"New[RM]\">\r\n"
    "      <us>New</us>\r\n"
    "    </String>\r\n"
    "    <String Key=\"Merge[RM]\">\r\n"
    "      <us>Merge</us>\r\n"
    "    </String>\r\n"
    "    <String Key=\"Mix[RM]\">\r\n"
    "      <us>Mix</us>\r\n"
    "    </String>\r\n"
    "    <String Key=\"Overwrite[RM]\">\r\n"
    "      <us>Overwrite</us>\r\n"
    "    </String>\r\n"
    "    <String Key=\"Keep Last[RM]\">\r\n"
    "      <us>Keep Last</us>\r\n"
    "    </String>\r\n"
    "    <!-- Time units -->\r\n"
    "    <String Key=\"hour\">\r\n"
    "      <us>h</us>\r\n"
    "    </String>\r\n"
    "  </StringTable>\r\n"
    "</Translation>\r\n";

const RawResource kTranslationResource("TRANSLATION.XML", kBuiltInTranslation, int32_t(sizeof kBuiltInTranslation - 1));

} // namespace

} // namespace vorn
