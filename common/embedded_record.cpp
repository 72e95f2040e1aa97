// Reading the embedded record through volatile accesses.
#include "common/embedded_record.h"

namespace zr {

InstallRecord ReadVolatileRecord(const volatile InstallRecordBytes& block) {
  InstallRecord r;
  auto out = r.mutable_bytes();
  for (std::size_t i = 0; i < kInstallRecordSize; ++i) out[i] = block.b[i];
  return r;
}

}  // namespace zr
