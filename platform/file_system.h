// The few folder operations the add-in state needs, on paths in the add-in's own byte text.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The platform's folder separator: '\' on Windows, '/' elsewhere.
char PathSeparator();

// a + separator + b (no separator doubled when a already ends with one; b alone when a is empty).
std::string JoinPath(std::string_view a, std::string_view b);

bool IsDirectory(const std::string& path);

// Creates one folder (its parent must exist). Returns true when the folder exists afterwards.
bool CreateDirectoryIfMissing(const std::string& path);

}  // namespace platform
