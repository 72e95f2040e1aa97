// The ZRB program: everything it does lives in the zr_tools library.
#include <string>
#include <vector>

#include "tools/zrb.h"

int main(int argc, char** argv) {
  return zr::zrb::Run(std::vector<std::string>(argv + 1, argv + argc));
}
