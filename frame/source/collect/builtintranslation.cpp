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
    "    <!-- Time units -->\r\n"
    "    <String Key=\"hour\">\r\n"
    "      <us>h</us>\r\n"
    "    </String>\r\n"
    "  </StringTable>\r\n"
    "</Translation>\r\n";

const RawResource kTranslationResource("TRANSLATION.XML", kBuiltInTranslation, int32_t(sizeof kBuiltInTranslation - 1));

} // namespace

} // namespace vorn
