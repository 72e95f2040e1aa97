// A listing rewritten into bytes: the sinks the rewrite tests hand to
// RewriteListing, each line ended CR LF as zrt writes it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"

namespace zr::test {

inline std::string RewriteToText(const counter::PieceSource& source, const counter::AreaRewrite& area) {
  std::string out;
  counter::LineSink sink = [&](std::string_view line) {
    out.append(line);
    out += "\r\n";
    return true;
  };
  counter::TextSink text_sink = [&](std::string_view text) {
    out.append(text);
    return true;
  };
  EXPECT_EQ(counter::RewriteListing(source, sink, text_sink, area), counter::RewriteResult::Done);
  return out;
}

}  // namespace zr::test
