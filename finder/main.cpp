// ZRL, the file finder door.
#include <string>
#include <vector>

#include "common/embedded_record.h"
#include "finder/door_main.h"

// Passes the arguments after the program name, with the install record embedded here, to Run.
ZR_EMBED_INSTALL_RECORD(zr::RecordOwner::kZrl)

int main(int argc, char** argv) {
  std::vector<std::string> params(argv + 1, argv + argc);
  return zr::finder::Run(params, zr::EmbeddedInstallRecord());
}
