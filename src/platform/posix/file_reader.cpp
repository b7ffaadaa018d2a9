/*
 * Opens a file for reading by offset, refusing symbolic links and never blocking on the open, and
 * keeps the handle only when it is a regular file, recording that file's stamp as it was at open.
 * Later reads and stamp checks go through the same handle, so they see that file even if its path
 * changes.
 */
#include "platform/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/file_stamp_posix.h"
#include "platform/posix/path_at.h"

namespace platform {

FileReader::FileReader(const char* path) {
    // O_NONBLOCK keeps a FIFO that took the file's place since the walk from blocking the open;
    // it changes nothing for a regular file.
    m_handle = OpenAnyLength(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_handle < 0) {
        m_error = std::error_code(errno, std::generic_category());
        return;
    }
    struct stat st {};
    if (fstat(static_cast<int>(m_handle), &st) != 0) {
        m_error = std::error_code(errno, std::generic_category());
        Close();
        return;
    }
    // A FIFO, device or folder leaves the reader closed with no error set and no stamp recorded.
    if (!S_ISREG(st.st_mode)) {
        Close();
        return;
    }
    m_version = StampOf(st);
}

// Empty once closed or when fstat fails.
std::optional<FileStamp> FileReader::StampNow() const {
    struct stat st {};
    if (m_handle < 0 || fstat(static_cast<int>(m_handle), &st) != 0) {
        return std::nullopt;
    }
    return StampOf(st);
}

void FileReader::Close() {
    if (m_handle >= 0) {
        close(static_cast<int>(m_handle));
        // -1 marks the reader closed, so a second Close, StampNow and AdviseSequential do nothing.
        m_handle = -1;
    }
}

void FileReader::AdviseSequential() const {
    if (m_handle >= 0) {
        posix_fadvise(static_cast<int>(m_handle), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

// Repeats pread, retrying EINTR, until `size` bytes or end of file: 4096 asked with 1000 left
// returns 1000. Errors set m_error and return -1.
std::int64_t FileReader::ReadAt(std::int64_t offset, unsigned char* buffer,
                                std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(static_cast<int>(m_handle), buffer + done, size - done,
                                  offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_error = std::error_code(errno, std::generic_category());
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace platform
