// The ZRK program: everything it does lives in the zr_tools library.
#include <string>
#include <vector>

#include "tools/zrk.h"

int main(int argc, char** argv) {
  return zr::zrk::Run(std::vector<std::string>(argv + 1, argv + argc));
}
