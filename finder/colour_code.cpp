// The door's colour codes.
#include "finder/colour_code.h"

#include <array>

#include "platform/pc_colour.h"

namespace zr::finder {
namespace {

// Every attribute's sequence, encoded once: the door writes a colour code
// several times per line.
struct ColourTable {
  ColourTable() {
    for (std::size_t a = 0; a < codes.size(); ++a) codes[a] = AnsiSgr(static_cast<std::uint8_t>(a));
  }
  std::array<std::string, 256> codes;
  std::string none;
};

const ColourTable& Table() {
  static const ColourTable table;
  return table;
}

}  // namespace

const std::string& ColourCode(std::uint8_t a, bool ansi) { return ansi ? Table().codes[a] : Table().none; }

}  // namespace zr::finder
