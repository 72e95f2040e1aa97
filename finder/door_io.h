// The door's caller I/O: everything it shows goes to the caller (through the
// FOSSIL functions of the caller link) and to the local screen together, and
// everything it reads comes from the caller's line or the local keyboard,
// whichever delivers first. Output watches for the caller's S and P keys and
// the sysop's Alt+H; prompts watch the carrier and time out after 300 s; the
// listing is paged with a More prompt. DoorExit is the one way out.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "finder/colour_code.h"
#include "finder/door_config.h"
#include "finder/door_state.h"
#include "platform/caller_link.h"
#include "platform/keys.h"
#include "platform/local_console.h"

namespace zr::finder {

// The door's version as the closing banner shows it.
inline constexpr std::string_view kDoorVersion = " 1.54 ";
// A prompt waits at most this long, keys or not.
inline constexpr int kPromptLimitSeconds = 300;
// DoorExit lets the caller's output drain for at most 51 waits of 100 ms.
inline constexpr int kDrainWaits = 51;
inline constexpr int kDrainWaitMs = 100;
// The drain looks at the link this often: a peer that reads at once takes
// the last bytes within well under a millisecond, and the door ends then.
inline constexpr int kDrainSliceMs = 1;
// On the real clock the first slice is split into this many looks.
inline constexpr int kDrainQuickLooks = 10;
// Exit codes of the door.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitError = 16;
inline constexpr int kExitNoStdio = 36;

// The characters a prompt accepts.
using CharSet = std::bitset<256>;
CharSet Chars(std::string_view set);
CharSet CharRange(unsigned char from, unsigned char to);

// FOSSIL baud code of function 00h for a baud rate (1200's code for any
// rate the table does not name).
std::uint8_t BaudCode(std::int16_t baud_rate);

class Door {
 public:
  // link may be null only in local mode. The door does not own them.
  Door(const DoorConfig& cfg, FossilLink* link, LocalSide* local);

  DoorState st;
  const DoorConfig& cfg;

  // The colour code of a role (empty without ANSI).
  const std::string& Code(ColourRole role) const;

  // Opens the caller's link once the drop files are read; "Fossil not
  // installed" when the link cannot be had.
  void OpenComPort();
  // The key check for keys already waiting (S ends, P pauses, the sysop's
  // Alt+H terminates; other keys are dropped as type-ahead), then the text
  // to the caller and the local screen.
  void SendText(std::string_view text);
  // A character from the caller, when one waits; false at once in local mode.
  bool ReadRemoteChar(std::uint8_t& c);
  // Waits for a key of the accepted set; Enter gives the default. Upper case.
  char AskKey(std::string_view accepted, char default_char, bool echo);
  // Reads a line of min..max characters of the accepted set.
  std::string AskLine(const CharSet& accepted, std::size_t min_len, std::size_t max_len);
  // Ends the door when the prompt in progress has run for 300 seconds.
  void CheckTimeout();
  // Sends LineBuffer; counted lines bring the More prompt after every
  // PageLines - 1 of them. False when the caller answered N.
  bool SendPagedLine(bool counted);
  // LineBuffer := text, then SendPagedLine.
  bool SendLine(std::string text, bool counted) {
    st.LineBuffer = std::move(text);
    return SendPagedLine(counted);
  }

  // "Terminating ZRL V 1.54 ..." to the caller and the local screen.
  void ShowClosingBanner();
  // The one way out: drains and closes the link, shows the message (if any)
  // on the local side, and ends with 0, or 16 with a message.
  [[noreturn]] void DoorExit(std::string_view message);
  // The closing banner, then a normal end (S during output, N at More).
  [[noreturn]] void EndNormally();

  // Runs when DoorExit closes the open FILES.BBS.
  std::function<void()> close_files_bbs;

  LocalSide* local() const { return local_; }

 private:
  bool Carrier();
  // One key from the local keyboard or the caller: kNoKey when none.
  // Extended local keys are drained; Alt+H gives kSysopKey when sysop_key
  // is set.
  int TakeKey(bool sysop_key);
  // The key check of output: a waiting S ends, P pauses, Alt+H terminates;
  // another waiting key is dropped as type-ahead.
  void CheckKeys();
  void Idle();
  void StartPromptClock();

  FossilLink* link_;
  LocalSide* local_;
  bool port_opened_ = false;
  bool exiting_ = false;
  std::int64_t prompt_start_ms_ = 0;
};

}  // namespace zr::finder
