/*
 * Implements the byte streams. TStream gives every stream Size by seeking and restoring, plus
 * exact ReadBuffer and WriteBuffer that raise EZvError. The memory and view streams share ReadHeld
 * and SeekHeld, which clamp the position at zero but allow it past the end. TFileStream reads
 * regular files through a raw descriptor. TTextStream splits a wrapped stream into lines, and
 * ReadRest drains what is left in 64 KiB chunks.
 */
#include "core/stream.h"

#include "core/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

int64_t TStream::Size() {
  // Relies on Seek to End; the old position is restored afterwards, so calling Size does not move
  // the stream.
  int64_t pos = Seek(0, TSeekOrigin::Current);
  int64_t size = Seek(0, TSeekOrigin::End);
  Seek(pos, TSeekOrigin::Begin);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A zero or negative count never calls Read and never throws.
  if (count > 0 && Read(buffer, count) != count)
    throw EZvError("Stream read error", "Stream.ReadBuffer");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count)
    throw EZvError("Stream write error", "Stream.WriteBuffer");
}

namespace {
// Reading and moving about in bytes held in memory, for both memory streams.
int64_t ReadHeld(const uint8_t* data, int64_t size, int64_t& pos, void* buffer, int64_t count) {
  // A position at or past the end, which seeking allows, reads 0 bytes.
  if (count <= 0 || pos >= size)
    return 0;
  int64_t n = std::min(count, size - pos);
  std::memcpy(buffer, data + pos, static_cast<size_t>(n));
  pos += n;
  return n;
}

int64_t SeekHeld(int64_t size, int64_t& pos, int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? pos : size;
  int64_t p = base + offset;
  // Only negative positions are clamped; past the end is kept, so with size 10 Seek(5, End) gives
  // 15.
  pos = p < 0 ? 0 : p;
  return pos;
}
} // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) { return ReadHeld(data_.data(), Size(), pos_, buffer, count); }

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0)
    return 0;
  // Writing past the end fills the gap with zero bytes: at position 15 on 10 bytes, writing 2
  // makes the size 17 and leaves bytes 10 to 14 at zero.
  size_t end = static_cast<size_t>(pos_ + count);
  if (end > data_.size())
    data_.resize(end);
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) { return SeekHeld(Size(), pos_, offset, origin); }

int64_t TViewStream::Read(void* buffer, int64_t count) {
  return ReadHeld(reinterpret_cast<const uint8_t*>(bytes_.data()), Size(), pos_, buffer, count);
}

int64_t TViewStream::Seek(int64_t offset, TSeekOrigin origin) { return SeekHeld(Size(), pos_, offset, origin); }

TFileStream::TFileStream(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused right after.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0)
    throw EZvError("Cannot open file \"" + path + "\". " + std::strerror(errno), "FileStream.Create");
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EZvError("Cannot open file \"" + path + "\". Not a regular file", "FileStream.Create");
  }
  // Clears O_NONBLOCK again so that later reads block normally.
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0)
    ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0)
    ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t total = 0;
  auto* p = static_cast<char*>(buffer);
  // Keeps reading until count bytes arrive; at end of file or on an error, the bytes read so far
  // are returned.
  while (total < count) {
    ssize_t n = ::read(fd_, p + total, static_cast<size_t>(count - total));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    total += n;
  }
  return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::Begin ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // A failed seek, for example to a negative position, leaves the position alone and returns the
  // current one.
  if (r < 0)
    r = ::lseek(fd_, 0, SEEK_CUR);
  return static_cast<int64_t>(r);
}

int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0)
    return 0;
  return static_cast<int64_t>(st.st_size);
}

std::string TTextStream::ReadLine() {
  std::string line;
  char c;
  // Reads one byte per Read call; an empty line and the end of the stream both return empty text,
  // and only Eof tells them apart.
  while (inner_.Read(&c, 1) == 1) {
    if (c == '\n')
      break;
    if (c != '\r')
      line += c;
  }
  return line;
}

std::string ReadWholeFile(const std::string& path) {
  TFileStream f(path);
  return ReadRest(f);
}

std::string ReadRest(TStream& s) {
  std::string data;
  // The remaining size is only a hint for reserve; reading goes on until Read returns 0, so a
  // stream longer than it reported is still read whole.
  int64_t left = s.Size() - s.Position();
  if (left > 0)
    data.reserve(static_cast<size_t>(left));
  char buf[65536];
  for (;;) {
    int64_t n = s.Read(buf, sizeof buf);
    if (n <= 0)
      break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

} // namespace zv
