// The profile's own small files: whole-file reads bounded in size, and replacements by way of
// a synced temporary file renamed into place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/world.h"
#include "platform/store.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

// Looked up anew on each call, so reads and writes follow whichever world is current.
fs::path currentFolder() { return currentWorld().profileFolder; }

// Without '/' in the permitted characters a name cannot leave the profile folder, and the
// leading-dot rule refuses "." and "..". For example "run-1.dat" passes, while "a/b" stops at the
// slash.
bool allowedName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The path of a profile file, or empty with error set.
fs::path pathOf(std::string_view name, std::string& error) {
    if (!allowedName(name)) {
        error = "\"" + std::string(name) + "\" is not an allowed profile file name";
        return {};
    }
    fs::path folder = currentFolder();
    // Joining a name to an empty folder would give a relative path, which would resolve against
    // the working directory.
    if (folder.empty()) {
        error = "no profile folder is open";
        return {};
    }
    return folder / std::string(name);
}

void syncPath(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::optional<std::string> readProfileFile(std::string_view name, std::size_t maxBytes, std::string& error) {
    const fs::path path = pathOf(name, error);
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    // When nothing exists at the path the result is still nullopt, but with an empty error, so a
    // caller can tell an absent file from a refused one.
    if (!fs::is_regular_file(path, ec)) {
        if (fs::exists(path, ec)) error = path.string() + " is not a plain file";
        else error.clear();
        return std::nullopt;
    }
    // The size is checked before the buffer is allocated. With maxBytes 100, a file of 100 bytes
    // is read and one of 101 is refused.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > maxBytes) {
        error = ec ? path.string() + ": " + ec.message()
                   : path.string() + " holds " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(maxBytes) + " allowed";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        error = path.string() + " cannot be read";
        return std::nullopt;
    }
    return bytes;
}

bool writeProfileFile(std::string_view name, std::string_view bytes, std::string& error) {
    const fs::path path = pathOf(name, error);
    if (path.empty()) return false;
    // The temporary sits beside the target, so the rename stays within one file system and
    // replaces the old file in one step.
    fs::path temporary = path;
    temporary += ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = temporary.string() + " cannot be created: " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted call wrote nothing, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        // A write may take only part of the bytes: if 4 of 10 go out, the next call starts at
        // offset 4 with 6 left.
        done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // The message is built before the descriptor is closed, because close may overwrite errno.
    if (ok) error.clear();
    else error = temporary.string() + " cannot be written: " + std::strerror(errno);
    ::close(fd);
    std::error_code ec;
    if (ok) {
        fs::rename(temporary, path, ec);
        if (ec) {
            ok = false;
            error = "renaming " + temporary.string() + " failed: " + ec.message();
        }
    }
    // On failure only the temporary is removed; a file already at the target keeps its old
    // contents.
    if (!ok) {
        fs::remove(temporary, ec);
        return false;
    }
    syncPath(path.parent_path());
    return true;
}

} // namespace tv
