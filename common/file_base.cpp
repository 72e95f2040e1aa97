// The reference test on ZRM_BASE.DAT: may an area record be deleted?
#include "common/file_base.h"

#include "platform/dos_file.h"

namespace zr {

AreaReference AreaIsReferenced(std::string_view file_base_dos_path, std::uint32_t n) {
  AreaReference result;
  RecordFile file;
  if (!file.Open(file_base_dos_path, OpenMode::kReadOnly, file_base::kRecordSize)) return result;
  FileBaseRecord rec;
  if (!file.Read(0, rec.bytes())) {  // also an empty file
    file.Close();
    return result;
  }
  const std::uint32_t count = file.Count();
  for (std::uint32_t k = 1; k < count; ++k) {
    if (!file.Read(k, rec.bytes())) {
      result.read_error = true;
      break;
    }
    if (rec.RefersTo(n)) {
      result.referenced = true;
      break;
    }
  }
  // A partial block at the end (a torn write by another program) is no
  // record: the records before it answer.
  result.partial_tail = file.HasPartialRecord();
  file.Close();
  return result;
}

}  // namespace zr
