// Host and memory byte sources of the archive reader.
#include "archive/byte_source.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/io_status.h"

namespace zr::archive {
namespace {

class HostSource final : public ByteSource {
 public:
  HostSource(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~HostSource() override { ::close(fd_); }
  HostSource(const HostSource&) = delete;
  HostSource& operator=(const HostSource&) = delete;

  std::int64_t Size() const override { return size_; }

  // The walkers read an archive as many small pieces close together (a
  // header, then its name, then the next header): a small read is answered
  // from a window read ahead at once, a large one goes to the file itself.
  std::optional<std::size_t> ReadAt(std::int64_t pos, std::span<std::uint8_t> out) override {
    if (pos < 0) return std::nullopt;
    if (out.empty()) return 0;
    if (out.size() > kWindowBytes / 4) return ReadFile(pos, out);
    const bool inside = pos >= window_pos_ && pos - window_pos_ < static_cast<std::int64_t>(window_.size()) &&
                        static_cast<std::size_t>(pos - window_pos_) + out.size() <= window_.size();
    if (!inside) {
      window_.resize(kWindowBytes);
      std::optional<std::size_t> got = ReadFile(pos, window_);
      if (!got) {
        window_.clear();
        return std::nullopt;
      }
      window_.resize(*got);
      window_pos_ = pos;
    }
    const std::size_t at = static_cast<std::size_t>(pos - window_pos_);
    const std::size_t n = at < window_.size() ? std::min(out.size(), window_.size() - at) : 0;
    if (n > 0) std::memcpy(out.data(), window_.data() + at, n);
    return n;
  }

  std::span<const std::uint8_t> Held(std::int64_t& at) const override {
    at = window_pos_;
    return window_;
  }

 private:
  static constexpr std::size_t kWindowBytes = 16 * 1024;

  std::optional<std::size_t> ReadFile(std::int64_t pos, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        SetIoResultFromErrno(errno);
        return std::nullopt;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  int fd_;
  std::int64_t size_;
  std::vector<std::uint8_t> window_;  // the file's bytes from window_pos_ on
  std::int64_t window_pos_ = 0;
};

class MemSource final : public ByteSource {
 public:
  explicit MemSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::optional<std::size_t> ReadAt(std::int64_t pos, std::span<std::uint8_t> out) override {
    if (pos < 0) return std::nullopt;
    if (out.empty() || static_cast<std::uint64_t>(pos) >= bytes_.size()) return 0;
    std::size_t at = static_cast<std::size_t>(pos);
    std::size_t n = std::min(out.size(), bytes_.size() - at);
    std::memcpy(out.data(), bytes_.data() + at, n);
    return n;
  }
  std::span<const std::uint8_t> Held(std::int64_t& at) const override {
    at = 0;
    return bytes_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenHostSource(const std::string& host_path) {
  // Without blocking and without taking a controlling terminal: a FIFO or
  // a device named like an archive must not hold the reader in its open.
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetIoResultFromErrno(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetIoResult(kIoAccessDenied);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<HostSource>(fd, static_cast<std::int64_t>(st.st_size));
}

std::unique_ptr<ByteSource> MemorySource(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemSource>(std::move(bytes));
}

}  // namespace zr::archive
