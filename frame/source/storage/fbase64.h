// encodeBase64: the standard Base64 form of a 7-bit ASCII text, as HTTP Basic credentials use it.
#pragma once

#include "base/fstring.h"

namespace vorn {

// Replaces the text by its Base64 form with "=" padding and answers true; false, the text
// unchanged, when it is empty or holds a character outside 7-bit ASCII.
bool encodeBase64(String& text);

} // namespace vorn
