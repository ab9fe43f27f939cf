#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include "host/file_output.h"
#include "host/qt/encoding.h"

namespace host {

namespace {

// Writes over an existing file in place, for where the atomic replace is not
// possible although the file itself may be written: a folder that refuses new
// files (no write right, no inode left) or a sticky folder where another user
// owns the file. Unlike QSaveFile's own direct-write fallback, which truncates
// the file first and only covers a folder without write right, this reserves
// the room for the new bytes before the first old byte is overwritten, so a
// full disk or quota fails while the old contents are still whole. A write
// can still fail midway after that only through an I/O error, or on a
// copy-on-write file system that needs new room for overwritten blocks.
bool writeInPlace(const QString& name, std::span<const std::uint8_t> bytes) {
    const QByteArray path = QFile::encodeName(name);
    // Non-blocking, so that a FIFO put in the file's place cannot stall the GUI
    // thread; the type check happens on the opened descriptor.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const off_t oldSize = info.st_size;
    const auto newSize = static_cast<off_t>(bytes.size());

    // The old contents' blocks are there already; only the growth needs room.
    // Where the file system cannot reserve, the C library writes the growth
    // out instead, which lengthens the file: cut it back on failure.
    if (newSize > oldSize && ::posix_fallocate(fd, oldSize, newSize - oldSize) != 0) {
        if (::fstat(fd, &info) == 0 && info.st_size != oldSize) (void)::ftruncate(fd, oldSize);
        return false;
    }

    for (off_t at = 0; at < newSize;) {
        const ssize_t written = ::pwrite(fd, bytes.data() + at, static_cast<size_t>(newSize - at), at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
    }
    return ::ftruncate(fd, newSize) == 0 && ::fsync(fd) == 0;
}

}  // namespace

// QSaveFile writes a temporary file beside the target and renames it over the
// target only once every byte is on disk; on any failure it removes the
// temporary file, so the old file stays as it was. Only where that replace
// cannot happen at all is an existing file written in place.
bool WriteBytesToFile(const Text& fileName, std::span<const std::uint8_t> bytes) {
    const QString name = qt::fromGbk(fileName);
    if (name.isEmpty()) return false;
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        // No temporary file could be made beside the target (or the target is
        // not writable, which the direct open finds out again).
        return QFileInfo(name).isFile() && writeInPlace(name, bytes);
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (size > 0 && file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    if (file.commit()) return true;
    // Every byte reached the temporary file, but it could not take the old
    // file's place: in a sticky folder only the owner may replace a file that
    // others may still write.
    return file.error() == QFileDevice::RenameError && QFileInfo(name).isFile() && writeInPlace(name, bytes);
}

}  // namespace host
