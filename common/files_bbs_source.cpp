// FILES.BBS lines from the host text file layer.
#include "common/files_bbs.h"

#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr {

LineSource LinesOf(TextReader& in) {
  return [&in](std::string& line) {
    IoStatus();
    if (in.ReadLine(line, kMaxLineLength)) return LineRead::Line;
    return IoStatus() != 0 ? LineRead::Error : LineRead::End;
  };
}

}  // namespace zr
