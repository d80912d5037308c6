// Where the profile's own files (platform/store.h readProfileFile, writeProfileFile) live.
#pragma once
#include <filesystem>

namespace tv {

/// The profile folder the running game uses; empty: no profile files can be read or written.
void setProfileFilesFolder(std::filesystem::path folder);

} // namespace tv
