// The drop files over any bytes, each read as the door reads it from a
// node directory or a /D path: EXITINFO.BBS (with DORINFO1.DEF beside it),
// DORINFO1.DEF, DOOR32.SYS, DOOR.SYS and a drop file of another name. A
// read either fails with a message or leaves the door state in range.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "finder/door_config.h"
#include "finder/door_state.h"
#include "finder/drop_files.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace zr;
using namespace zr::finder;

constexpr char kDorInfo[] = "BOARD\r\nSYSOP\r\nNAME\r\nCOM1 2400 BAUD,N,8,1\r\n";

void Check(const DoorState& st, const std::string& error) {
  if (!error.empty()) return;
  if (st.PageLines < 10) fuzz::Broken("a page under ten lines");
  if (st.PortNumber < -1) fuzz::Broken("a negative port number");
}

std::string Node(const char* sub) {
  const std::string dir = fuzz::ScratchDir() + "/" + sub;
  std::filesystem::create_directories(dir);
  return dir;
}

void ReadAt(const std::string& drop_path) {
  DoorConfig cfg;
  DoorState st;
  st.DropPath = drop_path;
  Check(st, ReadDropFiles(cfg, st));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* dor = reinterpret_cast<const std::uint8_t*>(kDorInfo);
  // EXITINFO.BBS of these bytes, a good DORINFO1.DEF beside it.
  fuzz::WriteScratch("exit/EXITINFO.BBS", data, size);
  fuzz::WriteScratch("exit/DORINFO1.DEF", dor, sizeof kDorInfo - 1);
  // The bytes as DORINFO1.DEF beside an EXITINFO.BBS of as many zeros.
  const std::vector<std::uint8_t> zeros(exit_info::kRecordSize, 0);
  fuzz::WriteScratch("dor/EXITINFO.BBS", zeros.data(), zeros.size());
  fuzz::WriteScratch("dor/DORINFO1.DEF", data, size);
  fuzz::WriteScratch("d32/DOOR32.SYS", data, size);
  fuzz::WriteScratch("dsys/DOOR.SYS", data, size);
  fuzz::WriteScratch("NODE1.DRP", data, size);
  ReadAt(Node("exit"));
  ReadAt(Node("dor"));
  ReadAt(Node("d32"));
  ReadAt(Node("dsys"));
  ReadAt(fuzz::ScratchDir() + "/NODE1.DRP");
  // The record itself, as it is applied once read.
  if (size >= exit_info::kRecordSize) {
    DoorState st;
    ApplyExitInfo(std::span<const std::uint8_t>(data, exit_info::kRecordSize), st);
    Check(st, {});
  }
  return 0;
}
