// The door's caller link: the FOSSIL driver functions the door uses, worked
// on a host link instead of a driver. FOSSIL port n (0 = COM1) is the link
// named by ZR_PORT<n>: "stdio" (the caller is standard input and output, the
// default), "fd:<k>" (a descriptor the board left open: a socket or a
// terminal), "tcp:<host>:<port>" (the door connects there and the connection
// is the caller) or a device path (a serial line or a pseudo-terminal).
// ZR_CALLER holds options for whichever link it is (see CallerOptions).
//
// The results keep the FOSSIL register conventions the door relies on:
// InitDriver answers the magic 1954h and a revision, or "no FOSSIL"; Status
// answers AH line status (bit 0 input waiting, bit 6 output empty) and AL
// modem status (bit 7 carrier detect).
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace zr {

// The FOSSIL functions of the door, as an interface so that tests can count
// what the door asks of its link.
class FossilLink {
 public:
  virtual ~FossilLink() = default;

  // True when port n's link is the door's own standard input and output
  // (the door then has no local screen or keyboard).
  virtual bool IsStdioPort(int /*port*/) const { return false; }
  // Function 04h: the driver's revision level when the port can be had
  // (the driver answered AX = 1954h), else 0, "no FOSSIL".
  virtual int InitDriver(int port) = 0;
  // Function 00h with the baud code (43h 300 ... 03h 19200).
  virtual void SetBaud(std::uint8_t code) = 0;
  // Function 0Fh; mode 0 is no flow control.
  virtual void FlowControl(std::uint8_t mode) = 0;
  virtual void PurgeInput() = 0;   // function 0Ah
  virtual void PurgeOutput() = 0;  // function 09h
  virtual void Watchdog(bool on) = 0;  // function 14h
  virtual void Deinit() = 0;           // function 05h
  // Function 03h: AH line status, AL modem status.
  virtual std::uint16_t Status() = 0;
  // Function 03h asked again straight after Status or StatusAgain, with no
  // other function in between (the door's repeated polls for a key): a link
  // may give the last answer again without looking at the line.
  virtual std::uint16_t StatusAgain() { return Status(); }
  // Function 01h: transmit with wait.
  virtual void SendChar(std::uint8_t c) = 0;
  // Function 19h: a block of characters, as SendChar one after the other.
  virtual void SendBlock(std::string_view text) {
    for (char c : text) SendChar(static_cast<std::uint8_t>(c));
  }
  // Function 02h: the next received character (call only when one waits).
  virtual std::uint8_t ReceiveChar() = 0;
  // The descriptor the board handed over in its drop file: the link of a
  // port whose ZR_PORT<n> is unset (an explicit setting still wins).
  virtual void SetHandedDescriptor(int /*fd*/) {}
  // Puts what was sent on its way (the door calls it before it waits).
  virtual void Flush() {}
  // Waits at most ms milliseconds for input on the link (and on extra_fd
  // when it is not -1). Returns at once when input is already waiting.
  virtual void WaitInput(int ms, int extra_fd) = 0;
};

// Status bits of function 03h.
inline constexpr std::uint16_t kFossilInputReady = 0x0100;  // AH bit 0
inline constexpr std::uint16_t kFossilOutputEmpty = 0x4000; // AH bit 6
inline constexpr std::uint16_t kFossilCarrier = 0x0080;     // AL bit 7

// Input filter of every link: telnet commands and subnegotiations are
// dropped, IAC IAC gives 0FFh, and CR LF or CR NUL arrive as one CR.
class TelnetFilter {
 public:
  // Feeds received bytes; the data bytes that pass are appended to out.
  void Feed(std::string_view in, std::deque<std::uint8_t>& out);
  // Turns on answering the peer's option requests: a DO for an option the
  // door does not offer gets WONT, a WILL it did not ask for gets DONT, each
  // at most once per option, so that two ends never loop.
  void AnswerRequests() { answering_ = true; }
  // The answers gathered since the last call.
  std::string TakeReplies() { return std::exchange(replies_, {}); }

 private:
  void OptionRequest(std::uint8_t verb, std::uint8_t option);

  enum class State : std::uint8_t { Data, Iac, Option, Sub, SubIac };
  State state_ = State::Data;
  bool after_cr_ = false;
  int sub_length_ = 0;
  std::uint8_t verb_ = 0;
  bool answering_ = false;
  std::bitset<256> wont_sent_;  // options already refused with WONT
  std::bitset<256> dont_sent_;  // options already refused with DONT
  std::string replies_;
};

// The negotiation a door sends when it answers a socket itself: it will echo
// and suppress go-ahead, and asks the client to suppress go-ahead, which
// puts a telnet client in character mode without its own echo.
std::string TelnetOpening();

// Options for the caller's link, from ZR_CALLER: words separated by blanks
// or commas, in any case. "telnet": the door negotiates character mode and
// its own echo when the link opens. "utf8": the caller's terminal speaks
// UTF-8: CP437 bytes 128 and up go out as their UTF-8 glyphs and UTF-8 keys
// come back as CP437 (so no C1 control byte is ever sent). Unknown words are
// ignored.
struct CallerOptions {
  bool telnet = false;
  bool utf8 = false;
};
CallerOptions ParseCallerOptions(const char* value);
// The options ZR_CALLER holds now.
CallerOptions CallerOptionsFromEnv();

// UTF-8 keys into CP437, one byte at a time across reads. ASCII passes; a
// code point CP437 cannot show is dropped (a '?' would be a wildcard in a
// file mask); bytes that are not valid UTF-8 pass as they are.
class Utf8KeyDecoder {
 public:
  void Feed(std::uint8_t b, std::deque<std::uint8_t>& out);

 private:
  void Flush(std::deque<std::uint8_t>& out);
  std::string pending_;
  int need_ = 0;
  char32_t cp_ = 0;
};

// What ZR_PORT<n> names.
struct LinkSpec {
  enum class Kind : std::uint8_t { Stdio, Fd, Device, Tcp, Invalid };
  Kind kind = Kind::Stdio;
  int fd = -1;       // for Fd
  std::string path;  // for Device; the host for Tcp
  std::string service;  // the port for Tcp
};
// Parses the value of ZR_PORT<n>; an unset variable (nullptr) or "stdio"
// is Stdio, "fd:<k>" with k >= 0 is Fd, "tcp:<host>:<port>" is Tcp (an IPv6
// address in brackets), any other non-empty text a device path; an empty
// text, a bad "fd:" or a bad "tcp:" is Invalid.
LinkSpec ParseLinkSpec(const char* value);

// The host link. One per process; its raw terminal modes and descriptor
// flags are put back by Deinit and also, should the process end another way,
// by RestoreAllLinks (hooked to every way out by the door).
class HostLink : public FossilLink {
 public:
  HostLink();
  ~HostLink() override;
  HostLink(const HostLink&) = delete;
  HostLink& operator=(const HostLink&) = delete;

  bool IsStdioPort(int port) const override;
  void SetHandedDescriptor(int fd) override { handed_fd_ = fd; }
  int InitDriver(int port) override;
  void SetBaud(std::uint8_t code) override;
  void FlowControl(std::uint8_t mode) override;
  void PurgeInput() override;
  void PurgeOutput() override;
  void Watchdog(bool on) override;
  void Deinit() override;
  std::uint16_t Status() override;
  std::uint16_t StatusAgain() override;
  void SendChar(std::uint8_t c) override;
  void SendBlock(std::string_view text) override;
  std::uint8_t ReceiveChar() override;
  void Flush() override;
  void WaitInput(int ms, int extra_fd) override;

  // True when the link is the door's own standard input and output.
  bool IsStdio() const { return is_stdio_; }
  bool IsOpen() const { return in_fd_ >= 0; }

 private:
  void Pump();            // reads what is waiting into the input queue
  void TakeInput(std::string_view bytes);  // filter, decode, answer
  void WritePending(bool wait);
  void LoseCarrier() { carrier_ = false; }
  bool SerialCarrier() const;
  LinkSpec SpecOfPort(int port) const;

  int in_fd_ = -1;
  int out_fd_ = -1;
  bool owns_fd_ = false;
  bool is_stdio_ = false;
  bool is_serial_ = false;
  bool carrier_ = true;
  // The last look at the descriptor, which Status answers from for a few
  // milliseconds: when it was, whether the link had sent everything and
  // what a serial line's DCD said.
  bool looked_ = false;
  std::int64_t looked_ms_ = 0;
  bool link_drained_ = true;
  bool serial_carrier_ = true;
  // Status's last answer, for StatusAgain; every other function forgets it.
  bool answered_ = false;
  std::uint16_t last_answer_ = 0;
  std::deque<std::uint8_t> input_;
  std::string output_;
  TelnetFilter filter_;
  Utf8KeyDecoder utf8_in_;
  CallerOptions options_;
  int handed_fd_ = -1;
};

// Puts back the terminal modes and descriptor flags of every link that is
// still open (safe to call more than once, and from an exit hook).
void RestoreAllLinks();

// Installs the handlers that turn SIGHUP and SIGTERM into a lost carrier and
// that keep SIGPIPE from ending the process.
void InstallLinkSignals();
// True once SIGHUP or SIGTERM arrived.
bool HangupSignalled();
// For tests: forgets a signalled hang-up.
void ClearHangupSignal();

// Milliseconds on the host's monotonic scale, for guards against stalled
// peers and for how long output is gathered (real time, not the door's
// prompt clock).
std::int64_t HostMs();
// The same clock at the resolution of the kernel's tick (a few
// milliseconds), several times cheaper to read: for the checks made after
// every line sent that only need to know whether a few milliseconds passed.
std::int64_t HostCoarseMs();

}  // namespace zr
