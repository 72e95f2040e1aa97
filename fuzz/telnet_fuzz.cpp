// The caller link's input filters over any bytes: the telnet filter (with
// and without answering the peer's requests) and the UTF-8 key decoder pass
// the same bytes, and give the same answers, whether fed whole or byte by
// byte.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/caller_link.h"

namespace {

using namespace zr;

struct Passed {
  std::deque<std::uint8_t> data;
  std::string replies;
  bool operator==(const Passed&) const = default;
};

Passed Filter(std::string_view bytes, bool answering, std::size_t piece) {
  TelnetFilter f;
  if (answering) f.AnswerRequests();
  Passed out;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    f.Feed(bytes.substr(at, piece), out.data);
    out.replies += f.TakeReplies();
  }
  return out;
}

std::deque<std::uint8_t> Utf8(std::string_view bytes) {
  Utf8KeyDecoder d;
  std::deque<std::uint8_t> out;
  for (unsigned char c : bytes) d.Feed(c, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool answering : {false, true}) {
    const Passed whole = Filter(bytes, answering, bytes.size() + 1);
    if (Filter(bytes, answering, 1) != whole) fuzz::Broken("the telnet filter differs byte by byte");
    if (Filter(bytes, answering, 3) != whole) fuzz::Broken("the telnet filter differs in pieces");
    if (whole.data.size() > size) fuzz::Broken("the telnet filter passed more bytes than it got");
  }
  // What passes the filter goes through the UTF-8 decoder of a utf8 caller.
  const Passed passed = Filter(bytes, true, bytes.size() + 1);
  const std::string text(passed.data.begin(), passed.data.end());
  const std::deque<std::uint8_t> keys = Utf8(text);
  if (keys.size() > text.size()) fuzz::Broken("the UTF-8 decoder gave more bytes than it got");
  return 0;
}
