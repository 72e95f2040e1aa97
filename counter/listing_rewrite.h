// The rewrite of one area's FILES.BBS into its new listing, line by line:
// empty and free lines copied, "+" continuation lines tidied (or dropped
// with the file line they follow; copied unchanged where they follow no
// file line), and every file line written again with
// its files counter raised by the downloads that match it. Reading and
// writing are handed in, so the same code serves the disk and the tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files_bbs.h"
#include "counter/download_matcher.h"
#include "counter/listing_lines.h"

namespace zr::counter {

// Longest full path of a listed file: FilesPath and FileName, cut.
inline constexpr std::size_t kFullPathMax = 80;

// Takes one line of the new listing; false when it could not be written.
using LineSink = std::function<bool(std::string_view line)>;
// Takes text of the new listing without a line end (the pieces of a line
// longer than the reading bound); false when it could not be written.
using TextSink = std::function<bool(std::string_view text)>;

// True when the file at a DOS path can be read (CD-ROM areas).
using FileProbe = std::function<bool(const std::string& dos_path)>;

struct AreaRewrite {
  const FilesBbsSettings* settings = nullptr;
  const DownloadMatcher* matcher = nullptr;
  std::string files_path;     // the area's FilesPath as stored
  bool drop_missing = false;  // UpdateFilesBbs off and RemoveCdromMissing on
  FileProbe file_exists;      // used only when drop_missing is set
  // A line that would be written again as it stands is copied (off: every
  // file and "+" line is made afresh, the slow way the copy must agree with).
  bool copy_settled_lines = true;
};

enum class RewriteResult { Done, ReadError, WriteError };

// The full path of a listed file, cut at 80 characters; the second form
// makes it in a buffer of the caller's (one for a whole listing).
std::string FullFilePath(std::string_view files_dir, std::string_view file_name);
void MakeFullFilePath(std::string_view files_dir, std::string_view file_name, std::string& full);

// A "+" or " +" continuation line, tidied, in lines the door reads whole:
// one longer than 255 characters is wrapped into several of its own style.
std::vector<std::string> TidyContinuationLine(std::string_view line);
// The same when the tidied line is one line, without the vector: the line
// itself when it is tidy already, else the tidied line made in room; empty
// when it must be wrapped (or is no "+" line).
std::string_view TidyInOneLine(std::string_view line, std::string& room);

// Reads the whole listing from source and writes its replacement: lines to
// sink, the pieces of a line longer than the reading bound unchanged to
// text_sink (such a line is no listing line; it is copied through as it
// stands, its line end written through sink).
RewriteResult RewriteListing(const PieceSource& source, const LineSink& sink, const TextSink& text_sink,
                             const AreaRewrite& area);

// The same from a listing reader into out, each line with CR LF, as long as
// out stays within out_max bytes (WriteError when it would not). Lines of
// a reader over memory that come out as they stand are copied in runs.
RewriteResult RewriteListingInto(ListingReader& in, std::string& out, std::size_t out_max, const AreaRewrite& area);

// The same over a source of whole lines.
RewriteResult RewriteListing(const LineSource& source, const LineSink& sink, const AreaRewrite& area);

}  // namespace zr::counter
