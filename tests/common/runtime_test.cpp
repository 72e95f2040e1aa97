// ExtractWord, TryErase and TryRename.
#include "common/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "tests/support/temp_board.h"

namespace zr {
namespace {

TEST(ExtractWord, Cases) {
  const std::string line = "  abc\tdef  ghi";  // 14 characters
  struct Case {
    std::string line;
    std::int16_t n;
    std::string word;
    std::int16_t position;
  } cases[] = {
      {line, 1, "abc", 3},
      {line, 2, "def", 7},
      {line, 3, "ghi", 12},
      {line, 4, "", 15},  // no such word: line length + 1
      {"", 1, "", 1},
      {"   ", 1, "", 4},
      {"one", 1, "one", 1},
      {"one", 0, "", 4},
      {"one", -1, "", 4},
      {"\t\tx", 1, "x", 3},
  };
  for (const auto& c : cases) {
    std::int16_t pos = -99;
    EXPECT_EQ(ExtractWord(c.line, c.n, pos), c.word) << "'" << c.line << "' " << c.n;
    EXPECT_EQ(pos, c.position) << "'" << c.line << "' " << c.n;
  }
}

class TryFileTest : public ::testing::Test {
 protected:
  ~TryFileTest() override { SetFileMode(OpenMode::kReadWrite); }
  bool Exists(const char* rel) const { return dir_.exists(rel); }
  test::TempBoard dir_{test::TempBoard::Mapping::kDrive};
};

TEST_F(TryFileTest, EraseAndRenameAfterTheOpenTest) {
  dir_.write("A.TXT", "a");
  dir_.write("C.TXT", "c");
  EXPECT_TRUE(TryRename("C:\\A.TXT", "C:\\B.TXT"));
  EXPECT_TRUE(Exists("B.TXT"));
  EXPECT_FALSE(TryRename("C:\\B.TXT", "C:\\C.TXT"));  // the new name exists
  EXPECT_TRUE(Exists("B.TXT"));
  EXPECT_TRUE(TryErase("C:\\B.TXT"));
  EXPECT_FALSE(Exists("B.TXT"));
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(TryFileTest, FileThatCannotBeOpenedIsLeftAlone) {
  EXPECT_FALSE(TryErase("C:\\NONE.TXT"));
  EXPECT_FALSE(TryRename("C:\\NONE.TXT", "C:\\X.TXT"));
  EXPECT_FALSE(TryErase("Q:\\NONE.TXT"));
  std::filesystem::create_directory(dir_.path() / "DIR");
  EXPECT_FALSE(TryErase("C:\\DIR"));
  EXPECT_TRUE(Exists("DIR"));
  // The open test fails (a device error): the erase is not tried.
  dir_.write("KEEP.TXT", "k");
  InjectOpenErrno(ENOMEDIUM);
  EXPECT_FALSE(TryErase("C:\\KEEP.TXT"));
  EXPECT_TRUE(Exists("KEEP.TXT"));
  EXPECT_EQ(IoStatus(), 0);  // the routines read their own status
}

TEST_F(TryFileTest, OpenTestUsesTheCurrentFileMode) {
  dir_.write("R.TXT", "r");
  SetFileMode(OpenMode::kReadOnly);
  EXPECT_EQ(FileMode(), OpenMode::kReadOnly);
  SetFileMode(OpenMode::kCreate);  // not a file mode: ignored
  EXPECT_EQ(FileMode(), OpenMode::kReadOnly);
  InjectWriteErrno(EROFS);  // a write-protected disk still opens for reading ...
  EXPECT_FALSE(TryErase("C:\\R.TXT"));  // ... but the erase fails
  EXPECT_TRUE(Exists("R.TXT"));
  InjectWriteErrno(0);
}

}  // namespace
}  // namespace zr
