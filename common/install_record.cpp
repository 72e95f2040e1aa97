// The installation record's accessors that are not inline, and the factory
// record built at run time.
#include "common/install_record.h"

#include <algorithm>

#include "common/real48.h"

namespace zr {
namespace {

// Writes the marker byte by byte through a volatile pointer, so the compiler
// cannot merge the letters into one constant that would leave the marker's
// text in the program a second time.
void WriteMarker(std::uint8_t* at, RecordOwner owner) {
  volatile std::uint8_t* p = at;
  p[0] = 8;
  p[1] = 'Z';
  p[2] = 'R';
  p[3] = static_cast<std::uint8_t>(owner);
  p[4] = 'P';
  p[5] = 'A';
  p[6] = 'T';
  p[7] = 'C';
  p[8] = 'H';
}

// The factory values with a marker that belongs to no program (letter 0);
// FactoryRecord writes the real marker over it.
constexpr InstallRecordBytes kFactoryNoOwner = FactoryRecordBytes(static_cast<RecordOwner>(0));

}  // namespace

InstallRecord::InstallRecord(std::span<const std::uint8_t> bytes) : bytes_{} { Overlay(bytes); }

InstallRecord::InstallRecord(const InstallRecordBytes& bytes) : bytes_{} {
  std::copy(std::begin(bytes.b), std::end(bytes.b), bytes_.begin());
}

std::size_t InstallRecord::Overlay(std::span<const std::uint8_t> bytes) {
  std::size_t n = std::min(bytes.size(), kInstallRecordSize);
  std::copy_n(bytes.begin(), n, bytes_.begin());
  return n;
}

bool InstallRecord::HasMarkerOf(RecordOwner owner) const {
  auto m = MarkerFor(owner);
  return std::equal(m.begin(), m.end(), bytes_.begin());
}

void InstallRecord::SetMarkerFor(RecordOwner owner) { WriteMarker(bytes_.data(), owner); }

double InstallRecord::RealAt(std::size_t at) const {
  return Real48ToDouble(std::span<const std::uint8_t, 6>(bytes_.data() + at, 6));
}

void InstallRecord::SetRealAt(std::size_t at, double v) {
  Real48 r = DoubleToReal48(v);
  std::copy(r.begin(), r.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
}

InstallRecord FactoryRecord(RecordOwner owner) {
  InstallRecord r(kFactoryNoOwner);
  r.SetMarkerFor(owner);
  return r;
}

std::array<std::uint8_t, kMarkerSize> MarkerFor(RecordOwner owner) {
  std::array<std::uint8_t, kMarkerSize> m{};
  WriteMarker(m.data(), owner);
  return m;
}

}  // namespace zr
