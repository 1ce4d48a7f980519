// libFuzzer target: the file reader, which takes a file in pieces as read()
// hands them over and stops after the layout's last line. The bytes come once
// from a regular file (read as large pieces) and once through a pipe in
// pieces of sizes drawn from the input's hash, each handed over only once the
// previous one was taken, so that a run repeats. Both must load exactly what
// DecodeRecord makes of the whole input at once.
#include "fuzz/FuzzChecks.h"

#include <QHash>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString FdPath(int fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

bool WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

Result<RecordLoad> ReadFromRegularFile(const QByteArray &bytes, ApplicantRecord &record)
{
    const int fd = ::memfd_create("record", 0);
    REQUIRE(fd >= 0);
    REQUIRE(WriteAll(fd, bytes.constData(), size_t(bytes.size())));
    Result<RecordLoad> result = ReadRecordFile(FdPath(fd), record);
    ::close(fd);
    return result;
}

// Piece sizes from 1 byte to a little over the reader's own 64 KiB, mostly small.
std::vector<size_t> PieceSizes(const QByteArray &bytes)
{
    std::vector<size_t> sizes;
    quint64 state = qHash(bytes, 0x5eed) | 1;
    for (qsizetype left = bytes.size(); left > 0;) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        size_t size = 0;
        switch (state % 4) {
        case 0: size = 1 + (state >> 8) % 4; break;
        case 1: size = 1 + (state >> 8) % 64; break;
        case 2: size = 1 + (state >> 8) % 4096; break;
        default: size = 60000 + (state >> 8) % 10000; break;
        }
        size = std::min<size_t>(size, size_t(left));
        sizes.push_back(size);
        left -= qsizetype(size);
    }
    return sizes;
}

Result<RecordLoad> ReadFromPipe(const QByteArray &bytes, ApplicantRecord &record)
{
    int ends[2];
    REQUIRE(::pipe(ends) == 0);
    // Room for the largest piece, so that each goes in with one write.
    ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    std::atomic<bool> readerDone = false;
    std::thread writer([&] {
        const char *next = bytes.constData();
        for (size_t size : PieceSizes(bytes)) {
            if (readerDone || !WriteAll(ends[1], next, size))
                break;
            next += size;
            // The next piece only once the reader has taken this one whole.
            for (int queued = 1; !readerDone && ::ioctl(ends[0], FIONREAD, &queued) == 0 && queued > 0;)
                std::this_thread::yield();
        }
        ::close(ends[1]);
    });
    Result<RecordLoad> result = ReadRecordFile(FdPath(ends[0]), record);
    readerDone = true;
    // A reader that stopped early leaves the rest unread: the writer sees the
    // pipe closed (its signal is ignored) and ends.
    ::close(ends[0]);
    writer.join();
    return result;
}

void RequireSameLoad(const Result<RecordLoad> &a, const ApplicantRecord &ra, const Result<RecordLoad> &b,
                     const ApplicantRecord &rb)
{
    REQUIRE(bool(a) == bool(b));
    if (!a) {
        REQUIRE(a.Error().cause == b.Error().cause);
        return;
    }
    REQUIRE(a.Value().firstMissingLine == b.Value().firstMissingLine);
    REQUIRE(a.Value().fromUtf8 == b.Value().fromUtf8);
    REQUIRE(a.Value().unstorable == b.Value().unstorable);
    REQUIRE(ra == rb);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ApplicantRecord whole = RecordBefore();
    const Result<RecordLoad> decoded = DecodeRecord(bytes, whole);

    ApplicantRecord fromFile = RecordBefore();
    const Result<RecordLoad> file = ReadFromRegularFile(bytes, fromFile);
    CheckLoad(bytes, file, fromFile);
    RequireSameLoad(decoded, whole, file, fromFile);

    ApplicantRecord fromPipe = RecordBefore();
    const Result<RecordLoad> pipe = ReadFromPipe(bytes, fromPipe);
    CheckLoad(bytes, pipe, fromPipe);
    RequireSameLoad(decoded, whole, pipe, fromPipe);
    return 0;
}
