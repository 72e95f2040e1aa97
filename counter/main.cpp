// ZRT, the download counter: counts the downloads of the board logs into
// the files counters of every area's FILES.BBS.
#include <string>
#include <vector>

#include "common/embedded_record.h"
#include "common/program_exit.h"
#include "counter/counter_run.h"

ZR_EMBED_INSTALL_RECORD(zr::RecordOwner::kZrt)

int main(int argc, char** argv) {
  // Ctrl-C on a terminal, or a batch job killed, gives the terminal back.
  zr::InstallFatalSignalCleanup();
  std::vector<std::string> args(argv + 1, argv + argc);
  return zr::counter::Run(args, zr::EmbeddedInstallRecord());
}
