// ZRS, the installer of the ZR-series.
#include <string>
#include <vector>

#include "installer/zrs.h"

int main(int argc, char** argv) {
  return zr::installer::Run(std::vector<std::string>(argv + 1, argv + argc));
}
