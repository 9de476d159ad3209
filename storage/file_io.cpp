#include "storage/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tavi::tm {
namespace {

namespace fs = std::filesystem;

// Links are followed at most this deep, as the system does, so a loop of links ends.
constexpr int kMaxLinkHops = 40;
// Names tried before giving up on a temporary file; collisions need another writer racing us.
constexpr int kTemporaryNameAttempts = 100;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Where a save really lands: the end of a chain of symbolic links, so a link stays a link.
fs::path followLinks(fs::path path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Creates a new file beside `target` that no one else has, with the default permissions.
int createTemporary(const fs::path& target, fs::path& created) {
    static std::atomic<unsigned> counter{0};
    const fs::path folder = target.parent_path();
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string name = "." + target.filename().string() + ".saving-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1));
        created = folder.empty() ? fs::path(name) : folder / name;
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool fail(std::string* error, const char* text) {
    if (error != nullptr) *error = text;
    return false;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    // A directory opens too on this system, and seeking in one reports nonsense sizes: only
    // regular files are read.
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxWholeFileBytes) return false;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return false;

    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    if (size > 0 && std::fread(data.data(), 1, data.size(), file.get()) != data.size()) return false;
    bytes = std::move(data);
    return true;
}

bool replaceFileContents(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    const fs::path target = followLinks(fs::path(path));
    fs::path temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) return fail(error, "cannot open output file");
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error, "cannot open output file");
    }

    // An existing file keeps who may read and write it.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = written && std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) {
        ::unlink(temporary.c_str());
        return fail(error, "short write");
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail(error, "cannot open output file");
    }
    return true;
}

}  // namespace tavi::tm
