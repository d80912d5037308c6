// Where the profile's own files (platform/store.h readProfileFile, writeProfileFile) live.
#pragma once
#include <filesystem>

namespace tv {

/// The current world's profile folder; empty: no profile files can be read or written.
void setProfileFilesFolder(std::filesystem::path folder);

} // namespace tv
