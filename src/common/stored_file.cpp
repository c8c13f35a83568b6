/*
 * Reads and replaces whole files through plain POSIX descriptors, and splits stored lists into
 * lines. A save keeps a fixed order: create the temporary file, give it the old file's mode,
 * write, fsync, close, rename, then sync the folder. A failure at any step up to the rename
 * returns false with a text built from that step's errno. The calls share no state.
 */
#include "stored_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string errnoText(int err) {
    return std::strerror(err);
}

// write may take only part of the data, so the loop drops what was taken and goes on: if 4 of 10
// bytes went out, the next call gets the other 6. On false, errno still holds the cause.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// "a/b.ini" gives "a", "/b.ini" gives "/", and a bare "b.ini" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool ReadStoredFile(const std::string& path, std::string& content, std::string* error) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return true;
        if (error) *error = path + ": cannot open: " + errnoText(err);
        return false;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Kept before close, which may overwrite errno.
            const int err = errno;
            ::close(fd);
            content.clear();
            if (error) *error = path + ": cannot read: " + errnoText(err);
            return false;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool SaveStoredFile(const std::string& path, std::string_view content, std::string* error) {
    const std::string tmp = path + ".tmp";
    // removeTmp is false only when the open failed. err comes in by value, so unlink cannot change
    // the reported cause.
    auto fail = [&](const std::string& what, int err, bool removeTmp) {
        if (removeTmp) ::unlink(tmp.c_str());
        if (error) *error = path + ": cannot save: " + what + ": " + errnoText(err);
        return false;
    };

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot create " + tmp, errno, false);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd, st.st_mode & 07777);
    if (!writeAll(fd, content)) {
        const int err = errno;
        ::close(fd);
        return fail("cannot write " + tmp, err, true);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("cannot flush " + tmp, err, true);
    }
    // Some file systems report a failed write only at close, so this is checked before the rename.
    if (::close(fd) != 0) return fail("cannot close " + tmp, errno, true);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename " + tmp, errno, true);

    // Make the rename itself durable.
    const int dfd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place here, so a folder that cannot be opened does not fail
    // the save.
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::vector<std::string> StoredLines(std::string_view content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // Steps over the LF; after a last line without one this is size + 1, which ends the loop.
        // "a\r\n\nb" gives "a", "" and "b".
        start = end + 1;
    }
    return lines;
}
