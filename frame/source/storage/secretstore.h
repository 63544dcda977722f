// Protection of short secrets (passwords) kept in stored files: AES-256-GCM under a key of the
// user's own, kept in the user settings folder and readable by that user only.
#pragma once

#include <string>

namespace vorn {

namespace SecretStore {

// The marker that starts a protected text.
constexpr const char* kMarker = "enc1:";

// The protected text of a secret: the marker, then hex of nonce, ciphertext and tag. Makes the
// key on first use. False (out empty) when no key can be had or encryption fails: the caller
// then stores nothing rather than the secret in the clear. Any thread.
bool protect(const std::string& secret, std::string& protectedText);
// The secret of a protected text; false when the text is not in the protected form, was made
// with another key, or was changed.
bool reveal(const std::string& protectedText, std::string& secret);
bool isProtected(const std::string& text);

} // namespace SecretStore

} // namespace vorn
