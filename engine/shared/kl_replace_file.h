#pragma once
// How the host and the application write a small file of the user's (the preferences, the
// stored session): a temporary beside it, made with the file's rights from its first byte,
// written, flushed to the disk and renamed over the name in one step. The rename replaces
// whatever stands at the name, a symbolic link included: a link in place of the file is
// replaced by the file, and its target (or a missing target) is never written through. A
// full disk or a cut write leaves the old file as it was and says why; the temporary goes.
//
//   QString why;
//   if (!kl::replaceFileWith(path, bytes, 0600, &why)) log(why);
//
// Header only, so both sides apply the one rule without linking each other. Thread: any; each
// call owns its temporary.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {

namespace replace_file_detail {

inline QString reason(int err) {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        return QStringLiteral("the disk is full or the file cannot grow");
    return QString::fromLocal8Bit(std::strerror(err));
}

inline bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

inline bool holdsExactly(const QString& path, const QByteArray& bytes, mode_t mode) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & 07777) != mode || st.st_size != bytes.size())
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

} // namespace replace_file_detail

// Replaces the file at path with bytes, its rights exactly mode; false (with *error set) when
// path was left as it was. A file that already is exactly that (a regular file, not a link,
// with those rights and bytes) is left as it stands: a start saves the session and the
// preferences it read, mostly unchanged, and each write flushes the file and its folder on the
// caller's thread, which takes long while the disk is busy.
inline bool replaceFileWith(const QString& path, const QByteArray& bytes, mode_t mode,
                            QString* error = nullptr) {
    namespace d = replace_file_detail;
    if (d::holdsExactly(path, bytes, mode)) return true;
    auto fail = [&](int err, const char* step) {
        if (error) *error = d::reason(err) + QStringLiteral(" (") + QLatin1String(step) + u')';
        return false;
    };
    // mkostemp opens with O_EXCL: a link planted at the temporary's name is never followed.
    QByteArray tmp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno, "making a temporary beside it");
    const char* failed = nullptr;
    if (::fchmod(fd, mode) != 0)
        failed = "setting its rights";
    else if (!d::writeAll(fd, bytes))
        failed = "writing";
    else if (::fsync(fd) != 0)
        failed = "flushing";
    int err = errno;
    if (::close(fd) != 0 && !failed) {
        failed = "closing";
        err = errno;
    }
    if (!failed && std::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        failed = "replacing the file";
        err = errno;
    }
    if (failed) {
        ::unlink(tmp.constData());
        return fail(err, failed);
    }
    // The rename itself reaches the disk with its folder.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace kl
