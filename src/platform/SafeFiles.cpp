/*
 * Reads whole files under a size cap and replaces files through a temporary one. TFd owns the
 * descriptors, so a throw closes them. ReplaceFile depends on its order of write, fsync, close and
 * rename: the name changes over only once the full content has been flushed, and a failure on the
 * way removes the temporary file.
 */
#include "platform/SafeFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Exceptions.h"

namespace {

class TFd {
  public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0) ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Closes now; false when the close reported an error.
    bool Close() {
        const int fd = FFd;
        // Cleared before the close, so that the destructor cannot close a number the system has
        // since given to another file.
        FFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int FFd;
};

// "a.sav" gives ".", "/a.sav" gives "/" and "/x/a.sav" gives "/x".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    // A write may take only part of the data, so the loop goes on with the rest; a count of 0 ends
    // it, as it could otherwise spin for ever.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A file-size limit then fails the write instead of ending the program.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

std::atomic<unsigned> gTempCounter{0};

}  // namespace

bool PathExists(const std::string& path) {
    struct stat st {};
    // lstat looks at a link itself, which is why a dangling one counts.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> ReadRegularFile(const std::string& path, int64_t maxBytes) {
    // Non-blocking, so that a pipe in the file's place cannot hold the open.
    TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) throw EFOpenError(path);
    struct stat st {};
    // Asked of the open descriptor, not of the path, so the file checked is the file read.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) throw EFOpenError(path);
    if (st.st_size > maxBytes) throw EReadError();
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    // The file may grow while it is read: the cap holds for what arrives.
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EReadError();
        }
        if (n == 0) break;
        if (static_cast<int64_t>(bytes.size()) + n > maxBytes) throw EReadError();
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    IgnoreFileSizeSignal();
    const std::string folder = FolderOf(path);
    std::string temp;
    int raw = -1;
    // Only a name already taken leads to another try; any other error ends the search.
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        // The same folder keeps the rename within one file system, where it replaces the target in
        // one step.
        temp = folder + "/." + LeafOf(path) + "." + std::to_string(::getpid()) + "." +
               std::to_string(gTempCounter++) + ".tmp";
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) break;
    }
    if (raw < 0) throw EFCreateError(path);
    TFd fd(raw);
    bool ok = WriteAll(fd.Get(), bytes.data(), bytes.size());
    ok = ok && ::fsync(fd.Get()) == 0;
    // Close stands first so that it runs even after a failed write or flush.
    ok = fd.Close() && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        throw EWriteError();
    }
    // The rename itself reaches the disk with the folder.
    TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is in place by now, so a folder that cannot be opened or flushed raises
    // nothing.
    if (dir.Get() >= 0) ::fsync(dir.Get());
}
