// The door's caller I/O over the FOSSIL functions of the caller link.
#include "finder/door_io.h"

#include <chrono>
#include <thread>

#include "common/program_exit.h"
#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/pc_colour.h"

namespace zr::finder {

namespace {

// Alt+H on the PC keyboard: the sysop's terminate key.
constexpr std::uint8_t kAltHScan = 0x23;
constexpr int kNoKey = -1;
constexpr int kSysopKey = -2;
// One turn of a wait loop when nothing arrived.
constexpr int kIdleMs = 20;
// The closing notice after the version in the banner.
constexpr std::string_view kClosingNotice = "- thank you for calling, back to the board";

bool IsSystemClock() { return &TheClock() == &SystemClock(); }

}  // namespace

CharSet Chars(std::string_view set) {
  CharSet s;
  for (char c : set) s.set(static_cast<unsigned char>(c));
  return s;
}

CharSet CharRange(unsigned char from, unsigned char to) {
  CharSet s;
  for (unsigned c = from; c <= to; ++c) s.set(c);
  return s;
}

std::uint8_t BaudCode(std::int16_t baud_rate) {
  switch (baud_rate) {
    case 300: return 0x43;
    case 600: return 0x63;
    case 1200: return 0x83;
    case 2400: return 0xA3;
    case 4800: return 0xC3;
    case 9600: return 0xE3;
    case 19200: return 0x03;
    default: return 0x83;
  }
}

Door::Door(const DoorConfig& config, FossilLink* link, LocalSide* local)
    : cfg(config), link_(link), local_(local) {}

const std::string& Door::Code(ColourRole role) const { return ColourCode(cfg.colour(role), st.AnsiEnabled); }

bool Door::Carrier() {
  // The local user is the caller: a hang-up of the terminal is a carrier loss.
  if (st.LocalMode) return !local_->hung_up();
  if (!port_opened_) return true;
  return (link_->Status() & kFossilCarrier) != 0;
}

void Door::OpenComPort() {
  if (st.LocalMode) return;
  bool stdio = link_->IsStdioPort(st.PortNumber);
  if (stdio) local_->Detach();  // the caller is our standard output: no local screen
  local_->SetRemoteCopy(true);  // the caller is never held up by the local screen
  local_->Write(st.ClearScreen);
  if (link_->InitDriver(st.PortNumber) == 0) DoorExit("Fossil not installed");
  port_opened_ = true;
  link_->SetBaud(BaudCode(st.BaudRate));
  link_->FlowControl(0);
  if (Carrier()) link_->PurgeInput();
  if (Carrier()) link_->PurgeOutput();
  if (cfg.FossilBoot) link_->Watchdog(true);
  local_->Write(st.ClearScreen);
}

void Door::SendText(std::string_view text) {
  if (!st.LocalMode && port_opened_ && !Carrier()) DoorExit("Carrier Lost");
  if (st.LocalMode && !exiting_ && !Carrier()) DoorExit("Carrier Lost");
  // The key check comes before the text goes out, so that only a key that
  // was waiting before it is type-ahead: a key that arrives while it goes
  // out (a caller answering a prompt the moment it shows) is left for the
  // prompt that follows.
  if (!exiting_) CheckKeys();  // the closing banner takes no more keys
  // The link and the local screen gather what is sent (a few kilobytes at
  // most); Idle puts it on its way before every wait.
  if (!st.LocalMode && port_opened_) {
    link_->SendBlock(text);
  }
  local_->Write(text);
}

void Door::CheckKeys() {
  int key = TakeKey(true);
  if (key == kSysopKey) DoorExit("Terminated by SysOp");
  if (key == kNoKey) return;
  unsigned char k = Cp437Upper(static_cast<unsigned char>(key));
  if (k == 'S') EndNormally();
  if (k == 'P') {
    // Pause until any key; that key answers nothing. The pause has no time
    // limit: only a lost carrier (checked by ReadRemoteChar) ends it early.
    while (true) {
      if (local_->KeyWaiting()) break;
      std::uint8_t c = 0;
      if (ReadRemoteChar(c)) break;
      Idle();
    }
    // Bounded: the local side holds a finite queue.
    for (int i = 0; i < 4096 && local_->KeyWaiting(); ++i) local_->ReadKey();
  }
}

bool Door::ReadRemoteChar(std::uint8_t& c) {
  c = 0;
  if (st.LocalMode || !port_opened_) return false;
  if (!Carrier()) DoorExit("Carrier Lost");
  // FossilReceiveChar: up to 10 polls of the status, then a receive. The
  // polls follow the carrier check's status with nothing in between.
  for (int i = 0; i < 10; ++i) {
    std::uint16_t status = link_->StatusAgain();
    if (status & kFossilInputReady) {
      if (!(status & kFossilCarrier)) return false;
      c = link_->ReceiveChar();
      return true;
    }
  }
  return false;
}

int Door::TakeKey(bool sysop_key) {
  if (local_->KeyWaiting()) {
    std::optional<Key> k = local_->ReadKey();
    if (!k) return kNoKey;
    if (!k->extended()) return k->ch;
    // An extended key is read together with every further waiting key.
    Key last = *k;
    for (int i = 0; i < 64 && local_->KeyWaiting(); ++i) {
      if (auto more = local_->ReadKey()) last = *more;
    }
    if (sysop_key && last.extended() && last.scan == kAltHScan) return kSysopKey;
    return kNoKey;
  }
  std::uint8_t c = 0;
  if (ReadRemoteChar(c)) return c;
  return kNoKey;
}

void Door::Idle() {
  // Every wait for a key or a pause starts with what was sent on its way.
  if (!st.LocalMode && port_opened_) link_->Flush();
  local_->Flush();
  if (!IsSystemClock()) {
    TheClock().SleepMs(kIdleMs);
    return;
  }
  if (!st.LocalMode && port_opened_) {
    link_->WaitInput(kIdleMs, local_->KeyboardFd());
  } else {
    local_->WaitKey(kIdleMs);
  }
}

void Door::StartPromptClock() { prompt_start_ms_ = static_cast<std::int64_t>(TheClock().Now()); }

void Door::CheckTimeout() {
  std::int64_t now = static_cast<std::int64_t>(TheClock().Now());
  if (now - prompt_start_ms_ >= kPromptLimitSeconds) {
    SendText(Code(ColourRole::Error) + std::string(kLfCr) + "Aborted due to inactivity !");
    DoorExit("Time-out");
  }
}

char Door::AskKey(std::string_view accepted, char default_char, bool echo) {
  CharSet set = Chars(accepted);
  StartPromptClock();
  int key = kNoKey;
  while (true) {
    CheckTimeout();
    if (!Carrier()) DoorExit("Carrier Lost");
    key = TakeKey(true);
    if (key == kSysopKey) DoorExit("Terminated by SysOp");
    if (key >= 0 && set.test(static_cast<std::size_t>(key))) break;
    if (key == kNoKey) Idle();
  }
  unsigned char c = static_cast<unsigned char>(key);
  if (c == '\r') c = static_cast<unsigned char>(default_char);
  c = Cp437Upper(c);
  if (echo) SendText(std::string(1, static_cast<char>(c)) + std::string(kLfCr));
  return static_cast<char>(c);
}

std::string Door::AskLine(const CharSet& accepted, std::size_t min_len, std::size_t max_len) {
  std::string buffer;
  StartPromptClock();
  while (true) {
    CheckTimeout();
    if (!Carrier()) DoorExit("Carrier Lost");
    int key = TakeKey(false);
    if (key < 0) {
      Idle();
      continue;
    }
    auto c = static_cast<unsigned char>(key);
    if (c == 0x08 || c == 0x7F) {
      if (buffer.empty()) continue;
      buffer.pop_back();
      if (!st.LocalMode && port_opened_) {
        link_->SendChar(c);
        link_->Flush();
      }
      local_->Write("\b \b");
    } else if (c == '\n' || c == '\r') {
      if (buffer.size() < min_len) continue;
      if (!st.LocalMode && port_opened_) link_->PurgeInput();
      SendText(kLfCr);
      return buffer;
    } else if (accepted.test(c) && buffer.size() < max_len) {
      buffer += static_cast<char>(c);
      if (!st.LocalMode && port_opened_) {
        link_->SendChar(c);
        link_->Flush();
      }
      local_->Write(std::string(1, static_cast<char>(c)));
    }
  }
}

bool Door::SendPagedLine(bool counted) {
  SendText(st.LineBuffer);
  bool result = true;
  if (!counted) return result;
  st.PageLineCounter += 1;
  if (st.PageLineCounter >= st.PageLines - 1) {
    if (st.MorePrompt) {
      SendText(Code(ColourRole::QuestionsLow) + "More: <" + Code(ColourRole::QuestionsHigh) + "Y" +
               Code(ColourRole::QuestionsLow) + ">es or <N>o? " + Code(ColourRole::QuestionsHigh));
      if (AskKey("\rNYny", 'Y', false) == 'N') result = false;
      SendText(std::string(21, '\b'));
      SendText(std::string(21, ' '));
      SendText(std::string(21, '\b'));
    }
    st.PageLineCounter = 0;
  }
  return result;
}

void Door::ShowClosingBanner() {
  bool was_exiting = exiting_;
  exiting_ = true;  // no key check: an S here must not start the banner again
  std::string lfcr2 = std::string(kLfCr) + std::string(kLfCr);
  SendText(lfcr2);
  SendText(Code(ColourRole::HeadersLow) + "Terminating " + Code(ColourRole::HeadersHigh) + "ZRL V" +
           std::string(kDoorVersion) + Code(ColourRole::HeadersLow) + std::string(kClosingNotice));
  SendText(lfcr2);
  exiting_ = was_exiting;
}

void Door::EndNormally() {
  ShowClosingBanner();
  DoorExit("");
}

void Door::DoorExit(std::string_view message) {
  exiting_ = true;
  int code = kExitNormal;
  if (!st.LocalMode && port_opened_) {
    port_opened_ = false;  // a carrier loss inside the drain must not come back here
    link_->Flush();
    // Output that is already gone costs no wait. A caller that reads at once
    // takes the last bytes within a fraction of a millisecond: on the real
    // clock the link is asked a few times 100 us apart (together one slice
    // of the drain), then every slice, for as long as the drain may take.
    bool empty = (link_->Status() & kFossilOutputEmpty) != 0;
    int waited = 0;
    if (!empty && IsSystemClock()) {
      for (int look = 0; !empty && look < kDrainQuickLooks; ++look) {
        std::this_thread::sleep_for(std::chrono::microseconds(kDrainSliceMs * 1000 / kDrainQuickLooks));
        empty = (link_->Status() & kFossilOutputEmpty) != 0;
      }
      waited = kDrainSliceMs;
    }
    for (; !empty && waited < kDrainWaits * kDrainWaitMs; waited += kDrainSliceMs) {
      TheClock().SleepMs(kDrainSliceMs);
      empty = (link_->Status() & kFossilOutputEmpty) != 0;
    }
    if (cfg.FossilBoot) link_->Watchdog(false);
    link_->Deinit();
  }
  if (!message.empty()) {
    std::string plain = message == "ZRL.CFG created !" ? std::string() : std::string("ZRL ERROR --> ");
    plain += std::string(message.substr(0, 80));
    if (local_->detached()) {
      local_->WriteMessage(plain + "\n");  // standard error already: one plain line
    } else {
      local_->WriteMessage(Code(ColourRole::Error) + "\a" + plain + std::string(kLfCr));
      local_->WriteLog(plain);
    }
    code = kExitError;
  }
  if (st.FilesBbsOpen && close_files_bbs) close_files_bbs();
  local_->Write(ColourCode(Attr(PcColour::LightGray), st.AnsiEnabled));
  local_->Flush();
  RestoreAllLinks();
  RestoreLocalConsole();
  EndProgram(code);
}

}  // namespace zr::finder
