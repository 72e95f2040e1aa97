// The door's in-archive listing: the member lines, the listed kinds, and
// whole door sessions over an area that holds archives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "finder/door_config.h"
#include "finder/door_io.h"
#include "finder/door_main.h"
#include "finder/in_archive_listing.h"
#include "platform/clock.h"
#include "tests/archive/archive_fixtures.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/scoped_env.h"

namespace zr::finder {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using archive::ArchiveEntry;
using archive::ArchiveReader;
using archive::EntryRecord;
using namespace archive::test;

// LF CR line ends as LF, so that expected screens read naturally.
std::string Lf(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A CR is dropped when the character before it in the input is LF. A CR in another place stays
    // in the text, so a line end written as CR LF would still show up as a mismatch.
    if (s[i] == '\r' && i > 0 && s[i - 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

std::size_t Count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  // The search resumes one character further on, not past the match, so overlapping matches count
  // too: "aa" is found twice in "aaa".
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// TOOLS.ZIP: two documents, a deflated source in a directory, a directory
// entry, a member over 2 GiB packed with a modern method, and a member
// whose name carries a terminal escape sequence.
Bytes ToolsZip() {
  // The listing tests depend on this order and these sizes. 0xC0000000 bytes is more than a signed
  // 32-bit number holds and is exactly 3072 MiB, the "3072M" of the expected screens.
  return ZipArchive({
      {.name = "readme.doc", .method = 0, .packed = 5, .unpacked = 5},
      {.name = "src/main.c", .method = 8, .packed = 3, .unpacked = 120},
      {.name = "src/", .packed = 0, .unpacked = 0},
      {.name = "guide.doc", .method = 14, .packed = 4, .unpacked = 0xC0000000u},
      {.name = "ev\x1b[2Jl.doc", .method = 93, .packed = 1, .unpacked = 1},
  });
}

// --- The member lines, with a door on the local side only --------------

class MemberLines : public ::testing::Test {
 protected:
  // The defaults describe a full listing whose archive entry has just been shown, without page
  // stops. The five blanks of ContinuationIndent are why seven blanks separate date and mark in
  // the expected lines; with an empty indent two remain.
  MemberLines() {
    door.st.LocalMode = true;
    door.st.MorePrompt = false;
    door.st.IncludeInArc = true;
    door.st.EntryShown = true;
    door.st.CurrentFileName = "TOOLS.ZIP";
    door.st.ArchiveFileName = "TOOLS.ZIP";
    door.st.ContinuationIndent = "     ";
    area.SetFilesPath("C:\\FILES\\");
    area.SetAreaSecurity(10);
    // The opener reads the bytes member when an archive is opened, so a test may replace bytes
    // right up to its call of ShowArchiveMembers.
    reader.SetOpener([this](std::string_view path) {
      ++opens;
      opened_path = std::string(path);
      return archive::MemorySource(bytes);
    });
  }

  std::string Shown() const { return Lf(local.shown()); }

  DoorConfig cfg;
  test::FakeLocal local;
  // Members are built in the order of declaration, so cfg and local have to stay above door, which
  // is given both. The null link leaves the local screen as the one output.
  Door door{cfg, nullptr, &local};
  AreaPathRecord area;
  ArchiveReader reader;
  Bytes bytes = ToolsZip();
  int opens = 0;
  std::string opened_path;
};

TEST_F(MemberLines, FullListingWritesEveryMemberUnderTheEntry) {
  ShowArchiveMembers(door, area, reader);
  EXPECT_EQ(opened_path, "C:\\FILES\\TOOLS.ZIP");
  // Four lines come from five members, since the directory entry is left out. The path of
  // src/main.c is dropped, and the escape byte in the last name turns into an underscore.
  EXPECT_EQ(Shown(),
            " README.DOC         5 03-15-94       \xF7\xF7\n"
            " MAIN.C           120 03-15-94       \xF7\xF7\n"
            " GUIDE.DOC      3072M 03-15-94       \xF7\xF7\n"
            " EV_[2JL.DOC        1 03-15-94       \xF7\xF7\n");
  EXPECT_EQ(reader.Type(), archive::ArchiveType::kNone);  // closed again
}

TEST_F(MemberLines, ColourCodesTakeNoColumns) {
  door.st.AnsiEnabled = true;
  ShowArchiveMembers(door, area, reader);
  // Colour codes are taken out before the comparison, so the line must have the same columns as
  // without ANSI. Codes counted as visible characters would shift the size and the date.
  const std::string seen = test::StripAnsi(Shown());
  EXPECT_THAT(seen, HasSubstr(" README.DOC         5 03-15-94       \xF7\xF7\n")) << seen;
  // The only escapes are the door's own colour codes.
  EXPECT_EQ(Count(local.shown(), "\x1b[2J"), 0u);
}

TEST_F(MemberLines, ArchiveIsExaminedOnlyWhenAsked) {
  door.st.IncludeInArc = false;
  ShowArchiveMembers(door, area, reader);
  door.st.IncludeInArc = true;
  door.st.EntryShown = false;  // a missing file or one hidden as not new
  ShowArchiveMembers(door, area, reader);
  // One check covers both calls: neither a listing without archives nor an entry that was not
  // shown may cost an opening of the file.
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(Shown(), "");
}

TEST_F(MemberLines, NotAnArchiveGivesNoLine) {
  bytes = Bytes(400, 'x');
  ShowArchiveMembers(door, area, reader);
  // The name passes as a ZIP, so the file is opened once; it is the contents that are refused, and
  // silently.
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(Shown(), "");
}

TEST_F(MemberLines, SearchModeMatchesMembersAndPointsAtTheArchive) {
  door.st.SearchMode = true;
  door.st.SearchText = "*.DOC";
  // Outside search mode this flag would stop the listing. In search mode members are looked at
  // regardless, because a match inside is worth showing when the archive's name does not match.
  door.st.EntryShown = false;  // the archive's own name did not match
  ShowArchiveMembers(door, area, reader);
  EXPECT_EQ(Shown(),
            "README.DOC          5 03-15-94       CONTAINED IN --> TOOLS.ZIP\n"
            "GUIDE.DOC       3072M 03-15-94       CONTAINED IN --> TOOLS.ZIP\n"
            "EV_[2JL.DOC         1 03-15-94       CONTAINED IN --> TOOLS.ZIP\n");
}

TEST_F(MemberLines, SearchModeInAnAreaAboveTheCallerShowsLowSecText) {
  cfg.MaxSecLevel = 500;
  // The area needs 200 and the caller has 100. The member is still found and shown, but the text
  // replaces the pointer to the archive, so the line does not say where the member is.
  area.SetAreaSecurity(200);
  door.st.CallerLevel = 100;
  door.st.SearchMode = true;
  door.st.SearchText = "README.*";
  ShowArchiveMembers(door, area, reader);
  EXPECT_EQ(Shown(), "README.DOC          5 03-15-94       SECURITY DOES NOT ALLOW\n");
}

TEST_F(MemberLines, DatePictureAndCommentText) {
  cfg.DateFormat = "dd/mm/yyyy";
  cfg.InArcCommentText = "(in archive)";
  door.st.ContinuationIndent = "";
  bytes = ZipArchive({{.name = "a.txt", .packed = 1, .unpacked = 1}});
  ShowArchiveMembers(door, area, reader);
  EXPECT_EQ(Shown(), " A.TXT              1 15/03/1994  (in archive)\n");
}

// Each member shows its own date and size, also when the dates change
// back and forth and when a date is not a calendar date (blanks); sizes on
// both sides of what fits the column in bytes.
TEST_F(MemberLines, EveryMemberShowsItsOwnDateAndSize) {
  constexpr std::uint16_t k1999 = (19 << 9) | (12 << 5) | 31;
  // 20 << 9 is the year 2000, so this is 30 February 2000: each field fits its bits, yet there is
  // no such day.
  constexpr std::uint16_t kFeb30 = (20 << 9) | (2 << 5) | 30;
  // 9999999 is the largest size shown in bytes. 10000000 / 1024 is 9765.6 and appears as 9766K.
  // Members b and c share a date and e returns to the date of a, so a date text carried over from
  // an earlier member would be noticed.
  bytes = ZipArchive({{.name = "a", .packed = 0, .unpacked = 9'999'999, .date = kDate},
                      {.name = "b", .packed = 0, .unpacked = 10'000'000, .date = k1999},
                      {.name = "c", .packed = 0, .unpacked = 0, .date = k1999},
                      {.name = "d", .packed = 1, .unpacked = 1, .date = kFeb30},
                      {.name = "e", .packed = 1, .unpacked = 123, .date = kDate}});
  door.st.ContinuationIndent = "";
  ShowArchiveMembers(door, area, reader);
  EXPECT_EQ(Shown(),
            " A            9999999 03-15-94  \xF7\xF7\n"
            " B              9766K 12-31-99  \xF7\xF7\n"
            " C                  0 12-31-99  \xF7\xF7\n"
            " D                  1   -  -    \xF7\xF7\n"
            " E                123 03-15-94  \xF7\xF7\n");
}

// Member names longer than 12 characters (a UTF-8 name that is 13 in CP437,
// a name from a directory, a ZOO long name) are matched whole and shown cut
// to 12, so the columns stay.
TEST_F(MemberLines, LongMemberNamesAreMatchedWholeAndShownCut) {
  // The literal is split because a hex escape takes in as many hex digits as follow, and the b and
  // e of "bersicht" are hex digits. Flag 0x0800 marks the name as UTF-8; its two-byte first letter
  // becomes the single CP437 byte 0x9A.
  const Bytes zip = ZipArchive({{.name = "\xC3\x9C" "bersicht.txt", .flags = 0x0800},
                                {.name = "docs/release-notes.txt"},
                                {.name = "summary.txt.gz"},
                                {.name = "readme.txt"}});
  // Both names are set, and the expected lines show that the long one is matched and displayed,
  // not the short one.
  const Bytes zoo = ZooArchive({{.short_name = "verylong.tex", .long_name = "VeryLongName.text"}});
  const std::string kIn = " 03-15-94       CONTAINED IN --> TOOLS.ZIP\n";
  struct Case {
    const Bytes* archive;
    const char* mask;
    std::string shown;
  };
  // A mask with "=" finds its text inside the name, while "*.TX" also takes names ending in .TXT.
  // A name with two dots falls through both plain masks: summary.txt.gz answers neither to "*.TXT"
  // nor to "*.GZ", but "=.GZ" finds it.
  const Case cases[] = {
      {&zip, "*.TXT",
       "\x9A" "BERSICHT.TX        5" + kIn + "RELEASE-NOTE        5" + kIn + "README.TXT          5" + kIn},
      {&zip, "=NOTES", "RELEASE-NOTE        5" + kIn},  // "S" is the 13th character
      {&zip, "=.GZ", "SUMMARY.TXT.        5" + kIn},
      {&zip, "*.TX", "\x9A" "BERSICHT.TX        5" + kIn + "RELEASE-NOTE        5" + kIn + "README.TXT          5" + kIn},
      {&zip, "*.GZ", ""},
      {&zip, "*.DOC", ""},
      {&zoo, "*.TEXT", "VERYLONGNAME        7" + kIn},
      {&zoo, "VERYLONGNAME", ""},  // the shown part alone is not the name
  };
  door.st.SearchMode = true;
  door.st.EntryShown = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    bytes = *c.archive;
    door.st.SearchText = c.mask;
    // The fake screen keeps the output of earlier cases, so the length before the call marks where
    // this case's lines begin.
    const std::size_t before = local.shown().size();
    ShowArchiveMembers(door, area, reader);
    EXPECT_EQ(Lf(local.shown().substr(before)), c.shown);
  }

  // The full listing cuts the same names to 12.
  door.st.SearchMode = false;
  // Has to be set again after the search cases, or the full listing would write nothing and the
  // comparison below would fail.
  door.st.EntryShown = true;
  bytes = zip;
  const std::size_t before = local.shown().size();
  ShowArchiveMembers(door, area, reader);
  EXPECT_EQ(Lf(local.shown().substr(before)),
            " \x9A" "BERSICHT.TX       5 03-15-94       \xF7\xF7\n"
            " RELEASE-NOTE       5 03-15-94       \xF7\xF7\n"
            " SUMMARY.TXT.       5 03-15-94       \xF7\xF7\n"
            " README.TXT         5 03-15-94       \xF7\xF7\n");
}

TEST(ListedMembers, KindsAndRecords) {
  struct Case {
    EntryRecord record;
    int kind;
    const char* name;
    bool directory;
    bool listed;
  };
  // Kind numbers are not unique across formats, so the record type has to be checked along with
  // the kind: 203 is listed for an LZH member but not for an ARC or ZOO one. For ZIP members the
  // kind is 50 plus the method, so method 8 gives 58 and method 99 gives 149.
  const Case cases[] = {
      {EntryRecord::kArcMember, 2, "A.TXT", false, true},
      {EntryRecord::kArcMember, 11, "A.TXT", false, true},
      {EntryRecord::kArcMember, 20, "A.TXT", false, false},
      // ARC type bytes in the ZOO and LZH kind ranges: damage, not members.
      {EntryRecord::kArcMember, 60, "A.TXT", false, false},
      {EntryRecord::kArcMember, 108, "A.TXT", false, false},
      {EntryRecord::kArcMember, 203, "A.TXT", false, false},
      {EntryRecord::kZooEntry, 203, "A.TXT", false, false},
      {EntryRecord::kLzhMember, 108, "A.TXT", false, false},
      {EntryRecord::kDwcMember, 8, "A.TXT", false, false},
      {EntryRecord::kPakExtended, 45, "", false, false},
      {EntryRecord::kPakExtended, 44, "", false, false},
      {EntryRecord::kZipLocal, 50, "A.TXT", false, true},
      {EntryRecord::kZipLocal, 58, "A.TXT", false, true},   // deflated
      {EntryRecord::kZipLocal, 149, "A.TXT", false, true},  // method 99 (AES)
      {EntryRecord::kZipLocal, 143, "A.TXT", false, true},  // method 93
      {EntryRecord::kZipLocal, 50, "", true, false},        // directory entry
      {EntryRecord::kZipCentral, 80, "A.TXT", false, false},
      {EntryRecord::kZipEnd, 99, "", false, false},
      {EntryRecord::kZooEntry, 101, "A.TXT", false, true},
      {EntryRecord::kZooEntry, 150, "A.TXT", false, true},  // deleted, method 0
      {EntryRecord::kZooEntry, 151, "A.TXT", false, true},
      {EntryRecord::kZooEntry, 152, "A.TXT", false, false},
      {EntryRecord::kLzhMember, 203, "A.TXT", false, true},
      {EntryRecord::kLzhMember, 249, "A.TXT", false, true},
      {EntryRecord::kLzhMember, 249, "", true, false},      // -lhd-
      {EntryRecord::kDwcMember, 250, "A.TXT", false, true},
      {EntryRecord::kMdMember, 171, "A.TXT", false, false},
      {EntryRecord::kLbrDirectory, 180, "", true, false},
      {EntryRecord::kLbrMember, 181, "A.TXT", false, false},
      {EntryRecord::kArcMember, 8, "", false, false},       // nothing to show
  };
  for (const Case& c : cases) {
    ArchiveEntry e;
    e.Record = c.record;
    // Kind is narrowed to one byte here; the largest value in the table is 250, so no row wraps
    // round.
    e.Kind = static_cast<std::uint8_t>(c.kind);
    e.Name = c.name;
    e.IsDirectory = c.directory;
    EXPECT_EQ(ListedMember(e), c.listed) << static_cast<int>(c.record) << " kind " << c.kind;
  }
}

TEST(ListedMembers, HarmlessName) {
  EXPECT_EQ(HarmlessName("PLAIN.TXT"), "PLAIN.TXT");
  // Control bytes are replaced one for one, here escape and bell, and the printable rest stays.
  // The length does not change, so the columns are kept.
  EXPECT_EQ(HarmlessName("\x1b]0;X\x07.TXT"), "_]0;X_.TXT");
  // The length 5 is passed explicitly because the text holds a zero byte, at which a plain C
  // string would end after the "A".
  EXPECT_EQ(HarmlessName(std::string("A\0B\x7F\x9A", 5)), "A_B_\x9A");  // CP437 letters stay
}

// --- Whole door sessions on a board that holds archives ---------------

constexpr std::string_view kFullArchivesQuestion = "Full Archives listing";
constexpr std::string_view kOnlyNewQuestion = "List only new files";
constexpr std::string_view kLongCommentsQuestion = "List long comments";
constexpr std::string_view kRelist = "to terminate list .... ";
constexpr std::string_view kBanner = "Terminating ZRL V 1.54 ";

// Runs the whole door against a board in a temporary directory, with a scripted caller on the
// link. A test sets up the area and the answers first, then calls Run, and reads what was sent
// through Seen. The clock and the door's archive reader outlive a single test, which is why the
// destructor puts both back.
class ArchiveSession : public ::testing::Test {
 protected:
  ArchiveSession() : clock_(946684800) {
    SetClock(&clock_);
    board.MapDrive();
    board.ExitInfo(2400, "06-15-94", 0x04, 100, 24);
    board.DorInfo("COM1");
  }
  ~ArchiveSession() override {
    SetClock(nullptr);
    // The reader is shared between sessions, so an archive left open by a failed test would
    // otherwise carry over into the next one.
    DoorArchiveReader().CloseArchive();
  }

  void Put(std::string_view name, const Bytes& content) {
    auto p = board.dir().write("ARCS/" + std::string(name), content);
    // Gives the file a fixed date, as the listing prints it: months count from 0, so 6 is July and
    // the screen shows 07-02-94. Noon local time with tm_isdst at -1 keeps the day the same
    // whatever the time zone's daylight rule.
    std::tm tm{};
    tm.tm_year = 94;
    tm.tm_mon = 6;
    tm.tm_mday = 2;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    utimbuf t{};
    t.actime = t.modtime = std::mktime(&tm);
    utime(p.c_str(), &t);
  }

  // The catalogue names five files but four are written; GONE.ZIP is left out on purpose to get a
  // MISSING line.
  void ArchiveArea() {
    board.Area("Archives", "ARCS", 10,
               "TOOLS.ZIP    [01] Tools for the sysop\r\n"
               "OLD.ARC      [00] An old archive\r\n"
               "PACK.LZH     [00] Sources\r\n"
               "NOTES.TXT    [00] Plain text\r\n"
               "GONE.ZIP     [00] Not here\r\n");
    Put("TOOLS.ZIP", ToolsZip());
    ByteBuilder arc;
    AddArcMember(arc, {.type = 8, .name = "OLDREAD.DOC", .packed = 10, .unpacked = 33});
    AddArcEnd(arc);
    // The record after the ARC end marker is there to be passed over: the remark must not produce
    // a line of its own.
    AddPakRecord(arc, 1, 0, "remark");
    Put("OLD.ARC", arc.bytes());
    ByteBuilder lzh;
    // A directory record comes first, so the test also shows that it is skipped and the member
    // behind it is still reached.
    AddLzh0(lzh, "-lhd-", "src\\", 0, 0);
    AddLzh0(lzh, "-lh5-", "src\\main.pas", 9, 77);
    lzh.u8(0);
    Put("PACK.LZH", lzh.bytes());
    Put("NOTES.TXT", Bytes(50, 'n'));
    board.WriteAreas();
  }

  int Run(const std::vector<std::string>& params) {
    // The door runs with the board's directory as its working directory, and the previous one
    // comes back when Run returns.
    test::ScopedCwd cwd(board.dir().path().string());
    return RunDoor(params, board.rec(), link, local);
  }

  std::string Seen() const { return Lf(link.sent()); }

  VirtualClock clock_;
  test::DoorBoard board;
  test::FakeLink link;
  test::FakeLocal local;
};

TEST_F(ArchiveSession, AreaListingWithFullArchiveListing) {
  ArchiveArea();
  link.TypeWhenSent(kFullArchivesQuestion, "y");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent("More: <Y>es or <N>o? ", "\r");  // the page fills up with the closing line
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\ARCS"}), 0) << local.messages();
  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("TOOLS.ZIP         " + std::to_string(ToolsZip().size()) +
                              " 07-02-94* [01] Tools for the sysop\n"
                              " README.DOC         5 03-15-94       \xF7\xF7\n"
                              " MAIN.C           120 03-15-94       \xF7\xF7\n"
                              " GUIDE.DOC      3072M 03-15-94       \xF7\xF7\n"
                              " EV_[2JL.DOC        1 03-15-94       \xF7\xF7\n"
                              "OLD.ARC "))
      << seen;
  EXPECT_THAT(seen, HasSubstr(" OLDREAD.DOC       33 03-15-94       \xF7\xF7\nPACK.LZH ")) << seen;
  EXPECT_THAT(seen, HasSubstr(" MAIN.PAS          77 03-15-94       \xF7\xF7\nNOTES.TXT ")) << seen;
  EXPECT_THAT(seen, HasSubstr("[00] Plain text\nGONE.ZIP      MISSING\n")) << seen;
  // Four marks belong to TOOLS.ZIP and one each to OLD.ARC and PACK.LZH. The directories, the
  // remark, the plain text file and the missing archive add none.
  EXPECT_EQ(Count(seen, "\xF7\xF7"), 6u);
  // The sequence is searched together with the "l" that follows it in the member name, so a
  // clear-screen code sent by the door itself does not match.
  EXPECT_THAT(link.sent(), Not(HasSubstr("\x1b[2J" "l")));
  EXPECT_EQ(DoorArchiveReader().Type(), archive::ArchiveType::kNone);
}

TEST_F(ArchiveSession, AreaListingWithoutArchivesAsked) {
  ArchiveArea();
  link.TypeWhenSent(kFullArchivesQuestion, "n");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\ARCS"}), 0) << local.messages();
  EXPECT_EQ(Count(Seen(), "\xF7\xF7"), 0u);
}

TEST_F(ArchiveSession, SearchModeFindsMembersInsideArchives) {
  ArchiveArea();
  link.TypeWhenSent("Keywords or Filenames", "\r");
  link.TypeWhenSent("Enter filemask to search on : ", "*.doc\r");
  link.TypeWhenSent("Include files in-archives", "y");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/S"}), 0) << local.messages();
  const std::string seen = Seen();
  // Two blanks follow the date here, not the seven of the MemberLines tests, as no continuation
  // indent is in effect.
  EXPECT_THAT(seen, HasSubstr("README.DOC          5 03-15-94  CONTAINED IN --> TOOLS.ZIP\n")) << seen;
  EXPECT_THAT(seen, HasSubstr("GUIDE.DOC       3072M 03-15-94  CONTAINED IN --> TOOLS.ZIP\n"));
  EXPECT_THAT(seen, HasSubstr("OLDREAD.DOC        33 03-15-94  CONTAINED IN --> OLD.ARC\n"));
  EXPECT_THAT(seen, Not(HasSubstr("MAIN.C ")));
  // The trailing blanks matter: "TOOLS.ZIP" does occur at the end of the member lines, but there a
  // line end follows it.
  EXPECT_THAT(seen, Not(HasSubstr("TOOLS.ZIP    ")));  // the archive's own entry did not match
}

TEST_F(ArchiveSession, NoAtTheMorePromptInsideAnArchiveEndsTheDoorWithTheArchiveClosed) {
  std::vector<ZipMember> many;
  // Sixty members do not fit a page of 24 lines, so the More prompt comes up while the archive is
  // still open.
  for (int i = 0; i < 60; ++i) many.push_back({.name = "file" + std::to_string(i) + ".txt"});
  board.Area("Archives", "ARCS", 10, "BIG.ZIP      [00] Many files\r\n");
  Put("BIG.ZIP", ZipArchive(many));
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "y");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent("More: <Y>es or <N>o? ", "n");
  EXPECT_EQ(Run({"/AC:\\ARCS"}), 0) << local.messages();
  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr(" FILE5.TXT"));
  EXPECT_THAT(seen, Not(HasSubstr(" FILE59.TXT")));
  EXPECT_THAT(seen, HasSubstr(kBanner));
  // The answer ends the door directly: the closing banner is sent, but the question that normally
  // follows a listing is not.
  EXPECT_THAT(seen, Not(HasSubstr(kRelist)));
  EXPECT_EQ(DoorArchiveReader().Type(), archive::ArchiveType::kNone);
}

TEST_F(ArchiveSession, CarrierLostInsideAnArchiveClosesIt) {
  std::vector<ZipMember> many;
  for (int i = 0; i < 200; ++i) many.push_back({.name = "file" + std::to_string(i) + ".txt"});
  board.Area("Archives", "ARCS", 10, "BIG.ZIP      [00] Many files\r\n");
  Put("BIG.ZIP", ZipArchive(many));
  // Replaces the exit info written by the constructor. With a More prompt the list would stop and
  // wait for an answer that this test does not script.
  board.ExitInfo(2400, "06-15-94", 0x00, 100, 24);  // no More prompt
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "y");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  // A member line is about 40 characters, so 200 of them come to about 8000, and the limit of 3000
  // is reached in the middle of the archive.
  link.DropCarrierAfter(3000);
  EXPECT_EQ(Run({"/AC:\\ARCS"}), 16);
  EXPECT_THAT(local.messages(), HasSubstr("Carrier Lost"));
  EXPECT_EQ(DoorArchiveReader().Type(), archive::ArchiveType::kNone);
}

}  // namespace
}  // namespace zr::finder
