// Secrets at rest. A password saved in the settings store is protected for the current user: with the
// data-protection service on Windows; on Linux the settings store file itself is readable by its owner
// only and values are kept as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text to store for a secret. Empty stays empty.
std::string ProtectSecret(std::string_view plain);

// Reads a stored secret back. Values saved before protection existed are plain text and come back
// unchanged with wasPlain set, so the caller can save them again protected. False when a protected
// value cannot be opened (another user's or a damaged value); plain is then empty.
bool UnprotectSecret(std::string_view stored, std::string& plain, bool& wasPlain);

// Restricts a file to its owner (read and write for the owner only). True when done or not needed.
bool RestrictFileToOwner(const std::string& path);

}  // namespace platform
