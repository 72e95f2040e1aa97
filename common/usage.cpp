// The usage texts: what each program does, its switches, the settings it
// reads from the environment and its exit codes, in the words of the man
// pages (which say more).
#include "common/usage.h"

#include <cstdio>

namespace zr {
namespace {

// The parts every text shares: the help switch and the drive mapping.
#define ZR_HELP_ONLY "Switches:\n  -h, --help, -?, /?  this text\n\n"
// Ends in a single line break, so a program's own variables, such as TZ or PATH, can follow in the
// same block; ZR_HELP_ONLY closes with a blank line instead. Both are macros because the compiler
// joins only neighbouring literals into one text, which string_view constants would not allow.
#define ZR_DRIVE_ENV "Environment:\n  ZR_DRIVE_<L>    host directory of DOS drive L: (ZR_DRIVE_C=/srv/bbs)\n"

// Spells out its switch list, help line included, because ZR_HELP_ONLY would start a second
// Switches heading. Nothing in this unit derives the text from the code that parses the switches,
// so a changed switch, variable or exit code has to be carried over here by hand.
constexpr std::string_view kZrl =
    "zrl - the file finder door: lists and searches a board's file areas\n"
    "\n"
    "Usage: zrl /S | /FL | /KW | /N | /A<path> [/D<path>] [/B<baud>] [/F<port>]\n"
    "       zrl /CFG\n"
    "       zrl --help\n"
    "\n"
    "Switches:\n"
    "  /S              search every area (the caller chooses names or keywords)\n"
    "  /FL             search file names only      /KW  search keywords only\n"
    "  /N              list the files new since the caller's last call\n"
    "  /A<path>        list the one area whose FILES.BBS is in <path>\n"
    "  /D<path>        the drop file, or the node directory holding EXITINFO.BBS\n"
    "                  with DORINFO1.DEF, DOOR32.SYS or DOOR.SYS (path as written)\n"
    "  /B<baud>        the caller's speed     /F<port>  the port (COM1 is 0)\n"
    "  /CFG            write ZRL.CFG (the installed settings) and end\n"
    "  -h, --help, -?, /?  this text\n"
    "\n"
    ZR_DRIVE_ENV
    "  ZR_PORT<n>      the caller's link for port n: stdio (default), fd:<k>,\n"
    "                  tcp:<host>:<port> or a device path\n"
    "  ZR_CALLER       link options: telnet (negotiate character mode and echo),\n"
    "                  utf8 (the caller's terminal speaks UTF-8)\n"
    "\n"
    "Exit codes: 0 normal end, 16 after an error (the message is also written\n"
    "to standard error), 36 when standard input or output is not usable.\n"
    "\n"
    "See zrl(1), zr-series(7).\n";

// Names exit code 4 for a refused switch, where the texts of zrn, zrk and zrb give 16 for a
// refused argument. AnswerUsage with takes_arguments set refuses nothing, so that code does not
// come from here.
constexpr std::string_view kZrt =
    "zrt - the download counter: counts the board's downloads into FILES.BBS\n"
    "\n"
    "Usage: zrt\n"
    "       zrt /CFG\n"
    "       zrt --help\n"
    "\n"
    "Reads the board's download logs from where the last run stopped and adds\n"
    "each download to the counter in front of the file's line in its area's\n"
    "FILES.BBS (the old listing is kept as FILES.BAK). The first run puts a\n"
    "counter in front of every file line and wraps long comments.\n"
    "\n"
    "Switches:\n"
    "  /CFG            write ZRT.CFG (the installed settings) and end\n"
    "  -h, --help, -?, /?  this text\n"
    "\n"
    ZR_DRIVE_ENV
    "  TZ              the board's time zone (the logs are in local time)\n"
    "\n"
    "One run at a time: a run holds a lock on ZRT.LCK in the system directory;\n"
    "a second one waits up to two minutes for it, then ends with 16.\n"
    "Without a terminal the messages go to standard error.\n"
    "\n"
    "Exit codes: 0 normal end, 4 after /CFG or a refused switch, 8 after a\n"
    "partial run (more downloads than one run takes, a log not read to its\n"
    "end, an area passed over), 16 after an error.\n"
    "\n"
    "See zrt(1), zr-series(7).\n";

// The two macros stand side by side without a comma: the blank line that ends the first separates
// the Switches block from the Environment block. The PATH line continues the latter, so it must
// stay directly below.
constexpr std::string_view kZrs =
    "zrs - the installer: writes the board's settings into zrl and zrt\n"
    "\n"
    "Usage: zrs\n"
    "       zrs --help\n"
    "\n"
    "A full-screen dialogue. Choice 1 installs ZRM.EXE, 2 zrt, 3 zrl, and 4\n"
    "edits the areas and writes ZRM.ARE, which zrl and zrt need after every\n"
    "change of the area file. The program to patch is looked for in the\n"
    "current directory, then beside zrs, then on the PATH; one found outside\n"
    "the current directory is named with its full path and patched only after\n"
    "a yes. The patched file is named on the screen and on standard error.\n"
    "Choice 4 runs from a script with its keys on standard input.\n"
    "\n"
    ZR_HELP_ONLY ZR_DRIVE_ENV
    "  PATH            where the program to patch is looked for last\n"
    "\n"
    "Exit codes: 0 normal end, 16 after an error (the message is also written\n"
    "to standard error).\n"
    "\n"
    "See zrs(1), zr-series(7).\n";

// The lone line break after the macros is needed, since ZR_DRIVE_ENV does not end in a blank line
// and the exit codes would otherwise run on from the environment block.
constexpr std::string_view kZrn =
    "zrn - installs zrl in the QuickBBS menu files (*.MNU) of this directory\n"
    "\n"
    "Usage: zrn\n"
    "       zrn --help\n"
    "\n"
    "Asks where zrl is found and which menu entries to change (file lists,\n"
    "new files, file and keyword search), then rewrites every *.MNU file of\n"
    "the current directory, the old one kept as NAME.BAK. Takes no other\n"
    "argument.\n"
    "\n"
    ZR_HELP_ONLY ZR_DRIVE_ENV
    "\n"
    "Exit codes: 0 normal end, 16 after an error or a refused argument.\n"
    "\n"
    "See zrn(1), zr-series(7).\n";

// Laid out like the zrn text, with the same separating line break after the shared macros.
constexpr std::string_view kZrk =
    "zrk - converts ZRM_PATH.OLD (releases before 1.50) into ZRM_PATH.DAT\n"
    "\n"
    "Usage: zrk\n"
    "       zrk --help\n"
    "\n"
    "Asks for the directory of the area databases and converts the old area\n"
    "path file there record by record, in the same order, so area numbers\n"
    "stay the same; the previous ZRM_PATH.DAT is kept as ZRM_PATH.BAK. Takes\n"
    "no other argument.\n"
    "\n"
    ZR_HELP_ONLY ZR_DRIVE_ENV
    "\n"
    "Exit codes: 0 normal end, 16 after an error or a refused argument.\n"
    "\n"
    "See zrk(1), zr-series(7).\n";

// Leaves out the environment block, so the exit codes follow ZR_HELP_ONLY directly and its closing
// blank line is the separator. Adding ZR_DRIVE_ENV here would call for an extra line break, as in
// the zrn text.
constexpr std::string_view kZrb =
    "zrb - resets the second area reference of every file in ZRM_BASE.DAT\n"
    "\n"
    "Usage: zrb\n"
    "       zrb --help\n"
    "\n"
    "Clears the second area number of every file entry of ZRM_BASE.DAT in the\n"
    "current directory, the header record left alone. Takes no other\n"
    "argument.\n"
    "\n"
    ZR_HELP_ONLY
    "Exit codes: 0 normal end, 16 after an error (\"ZRM_BASE.DAT not found\")\n"
    "or a refused argument.\n"
    "\n"
    "See zrb(1), zr-series(7).\n";

}  // namespace

// Compares the whole argument, so "-help" or "/?x" is no help switch. Only the one-letter form is
// taken in both cases; "--HELP" does not match.
bool IsHelpSwitch(std::string_view arg) {
  return arg == "--help" || arg == "-h" || arg == "-H" || arg == "-?" || arg == "/?";
}

// The view points at a string literal, so it stays valid for the whole run and the caller has
// nothing to free.
std::string_view UsageText(UsageProgram program) {
  switch (program) {
    case UsageProgram::kZrl: return kZrl;
    case UsageProgram::kZrt: return kZrt;
    case UsageProgram::kZrs: return kZrs;
    case UsageProgram::kZrn: return kZrn;
    case UsageProgram::kZrk: return kZrk;
    case UsageProgram::kZrb: return kZrb;
  }
  // The six cases above all return, so only a value outside them gets here; the line keeps the
  // function from ending without a result.
  return kZrb;
}

// Decides from the arguments alone whether the program should run. An empty result means carry on;
// a number is the exit code, returned only after the text has been written, and ending the program
// is left to the caller.
std::optional<int> AnswerUsage(UsageProgram program, const std::vector<std::string>& args, bool takes_arguments) {
  if (args.empty()) return std::nullopt;
  bool help = false;
  // A help switch counts in any position, so "/S --help" prints the text even though another
  // switch comes first.
  for (const std::string& a : args) help = help || IsHelpSwitch(a);
  // A program with arguments of its own gets them back unjudged. Past this line either help was
  // asked for, or a program that takes no arguments was given one.
  if (!help && takes_arguments) return std::nullopt;
  const std::string_view text = UsageText(program);
  // Requested help is ordinary output and can be piped; a refusal goes to standard error, apart
  // from the program's output.
  std::FILE* out = help ? stdout : stderr;
  // Written by length, because a string_view does not promise a terminating zero.
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  return help ? 0 : kUsageRefusedExit;
}

}  // namespace zr
