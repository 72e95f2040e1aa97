// The search dialogue.
#include "finder/dialogue.h"

#include "platform/cp437.h"
#include "platform/dos_time.h"

namespace zr::finder {

namespace {

// Turns the caller's answers into the search and listing fields of the door state, with the Door
// object doing the prompting, key checks and time-outs. The date step sets a starting date in
// every mode before it decides whether to ask. The two later steps split on SearchMode: one
// returns at once where the other works, so a run gets either a search text or listing options.
constexpr std::string_view kYesNo = "\rNYny";

// A question with a default letter: low colour, text, high colour, the
// default letter, low colour, the rest of the bracket, high colour.
std::string Question(const Door& d, std::string_view text, std::string_view letter, std::string_view rest) {
  return d.Code(ColourRole::QuestionsLow) + std::string(text) + d.Code(ColourRole::QuestionsHigh) + std::string(letter) +
         d.Code(ColourRole::QuestionsLow) + std::string(rest) + d.Code(ColourRole::QuestionsHigh);
}

// An entry question without a default letter.
std::string Entry(const Door& d, std::string_view text) {
  return d.Code(ColourRole::QuestionsLow) + std::string(text) + d.Code(ColourRole::QuestionsHigh);
}

// Enter is in the accepted set, and AskKey turns it into def and upper-cases the rest, so callers
// compare only with 'Y' or 'N'. Keep def equal to the letter shown.
char AskYesNo(Door& d, std::string_view text, std::string_view letter, std::string_view rest, char def) {
  d.SendText(Question(d, text, letter, rest));
  return d.AskKey(kYesNo, def, true);
}

}  // namespace

std::optional<std::uint32_t> ParseMmddyy(std::string_view s) {
  // The length check must come first, since two() below indexes up to s[5] unchecked.
  if (s.size() != 6) return std::nullopt;
  for (char c : s) if (c < '0' || c > '9') return std::nullopt;
  // For "063095" this gives month 6, day 30 and year 95.
  auto two = [&](std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
  int month = two(0), day = two(2), year = two(4);
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  DosDateTime dt;
  dt.year = YearOfTwoDigits(year);  // 00..79 are this century
  dt.month = month;
  dt.day = day;
  return PackDosDateTime(dt);
}

std::string NormaliseMask(std::string mask) {
  if (mask.empty()) return "*.*";
  // "LONGNAME12" becomes "LONGNAME.*", while "A.B" is kept as typed.
  if (mask.find('.') == std::string::npos) return mask.substr(0, 8) + ".*";
  return mask;
}

void AskSearchDate(Door& d) {
  d.SendText(d.st.ClearScreen);
  // Without a last call (DOOR32.SYS has none) no file counts as new, and
  // new-files mode asks for its date straight away.
  d.st.SearchFromDate = d.st.HasLastCall ? d.st.LastCallDate : kNothingIsNew;
  // Only a new-files run over all areas goes on to ask; other modes keep the date just set.
  if (!(d.st.AllAreas && !d.st.SearchMode)) return;
  if (d.st.HasLastCall &&
      AskYesNo(d, "Would you like to search from the last time you were on [", "Y", "/n] : ", 'Y') != 'N')
    return;
  // AskLine already guarantees six digits, so only a month or day out of range, as in "133195",
  // repeats the question.
  while (true) {
    d.SendText(Entry(d, "Enter date to search from                            [MMDDYY] : "));
    std::string digits = d.AskLine(CharRange('0', '9'), 6, 6);
    if (auto date = ParseMmddyy(digits)) {
      d.st.SearchFromDate = *date;
      break;
    }
    d.SendText(d.Code(ColourRole::Error) + "Invalid date format" + std::string(kLfCr) + std::string(kLfCr));
  }
  d.SendText(kLfCr);
}

void AskSearchOptions(Door& d) {
  if (!d.st.SearchMode) return;
  if (d.st.SearchKind == 0) {
    d.SendText(Question(d, "Do you want to search on comment Keywords or Filenames  [k/", "F", "] : "));
    d.st.KeywordSearch = d.AskKey("\rFKfk", 'F', true) != 'F';
  } else {
    // Kind 2 means keywords; any other non-zero kind means filenames, without asking.
    d.st.KeywordSearch = d.st.SearchKind == 2;
  }
  if (d.st.KeywordSearch) {
    d.SendText(Entry(d, "Enter keyword  to search on : "));
    d.st.SearchText = Cp437Upper(d.AskLine(CharRange(0x20, 0x7E), 0, 20));
    return;
  }
  d.SendText(Entry(d, "Enter filemask to search on : "));
  d.st.SearchText = NormaliseMask(Cp437Upper(d.AskLine(CharRange(0x20, 0x7E), 0, 12)));
  d.st.IncludeInArc =
      AskYesNo(d, "Include files in-archives in the search                 [y/", "N", "] : ", 'N') == 'Y';
}

void AskListOptions(Door& d) {
  // Leaving here also preserves the IncludeInArc answer given in AskSearchOptions.
  if (d.st.SearchMode) return;
  if (d.cfg.OfferInArc) {
    d.st.IncludeInArc = AskYesNo(d, "Full Archives listing                                   [y/", "N", "] : ", 'N') == 'Y';
  } else {
    d.st.IncludeInArc = false;
  }
  if (!d.st.AllAreas) {
    // Without a last call the date is kNothingIsNew, so the question is skipped and OnlyNew stays
    // off.
    if (d.cfg.OfferNewOnly && d.st.HasLastCall) {
      d.st.OnlyNew = AskYesNo(d, "List only new files                                     [y/", "N", "] : ", 'N') != 'N';
    } else {
      d.st.OnlyNew = false;
    }
  }
  if (d.cfg.OfferShortComments) {
    d.st.LongComments = AskYesNo(d, "List long comments                                      [", "Y", "/n] : ", 'Y') == 'Y';
  } else {
    d.st.LongComments = true;
  }
}

}  // namespace zr::finder
