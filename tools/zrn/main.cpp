// The ZRN program: everything it does lives in the zr_tools library.
#include <string>
#include <vector>

#include "tools/zrn.h"

int main(int argc, char** argv) {
  return zr::zrn::Run(std::vector<std::string>(argv + 1, argv + argc));
}
