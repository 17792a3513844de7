// Fuzzes tovra-voice's text paths from a fixed seed:
// - the event-line writer and the log escaper fed random bytes: every line must be one
//   line of valid UTF-8 and, for events, a JSON object whose text decodes back to the
//   input (invalid UTF-8 aside);
// - the control input fed random lines in random pieces: it must find the same first
//   stop line as the line-by-line rule;
// - whole runs on the sim with random argument vectors and random transcripts: the
//   streams must hold only well-formed event and log lines.
//
//   tovra_voice_fuzz [--seed N] [--cases N] [--seconds S]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "control_input.h"
#include "event_line.h"
#include "sim_voice_platform.h"
#include "tovra_voice.h"

namespace tovra_voice {
namespace {

using Random = std::mt19937_64;

struct FuzzOptions {
  std::uint64_t seed = 20261216;
  long cases = 100000;
  double seconds = 0;
};

bool readOptions(int argc, char** argv, FuzzOptions* options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seed") == 0) {
      options->seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--cases") == 0) {
      options->cases = std::strtol(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      options->seconds = std::strtod(argv[i + 1], nullptr);
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

std::string pick(Random& random, const std::vector<std::string>& choices) {
  return choices[random() % choices.size()];
}

// Bytes that matter to the escapers and the stop rule, and plain noise.
std::string randomPiece(Random& random) {
  static const std::vector<std::string> pieces = {"stop",
                                                  "STOP",
                                                  "sToP",
                                                  "st",
                                                  "op",
                                                  " ",
                                                  "\t",
                                                  "\r",
                                                  "\n",
                                                  "\\",
                                                  "\"",
                                                  "\\n",
                                                  "\x01",
                                                  "\x1b",
                                                  "\x7f",
                                                  std::string(1, '\0'),
                                                  "\xC2\x85",
                                                  "\xC2\xA0",
                                                  "\xE3\x80\x80",
                                                  "\xE3\x80",
                                                  "\xE2\x80\xA8",
                                                  "\xE2\x80\x8B",
                                                  "\xE2\x80",
                                                  "\xC0\xAF",
                                                  "\xED\xA0\x80",
                                                  "\xF0\x9F\x8E\xA4",
                                                  "\xF4\x90\x80\x80",
                                                  "\xff",
                                                  "\x80",
                                                  "你好",
                                                  "x"};
  if (random() % 4 != 0) return pick(random, pieces);
  return std::string(1, static_cast<char>(random() % 256));
}

std::string randomText(Random& random, int maxPieces) {
  std::string text;
  for (int n = static_cast<int>(random() % (maxPieces + 1)); n > 0; --n)
    text += randomPiece(random);
  return text;
}

// The length of the valid UTF-8 character at the start of `s`, or 0.
size_t validCharacterLength(std::string_view s) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  unsigned second = byte(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

bool isValidUtf8(std::string_view s) {
  while (!s.empty()) {
    size_t length = validCharacterLength(s);
    if (length == 0) return false;
    s.remove_prefix(length);
  }
  return true;
}

void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes the body of a JSON string up to its closing quote; none when malformed.
// `rest` is left after the closing quote.
std::optional<std::string> decodeJsonString(std::string_view* rest) {
  std::string out;
  std::string_view s = *rest;
  while (!s.empty()) {
    char c = s[0];
    if (c == '"') {
      *rest = s.substr(1);
      return out;
    }
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      out += c;
      s.remove_prefix(1);
      continue;
    }
    if (s.size() < 2) return std::nullopt;
    char e = s[1];
    s.remove_prefix(2);
    if (e == '\\' || e == '"' || e == '/') {
      out += e;
    } else if (e == 'n' || e == 'r' || e == 't' || e == 'b' || e == 'f') {
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == 'b' ? '\b' : '\f';
    } else if (e == 'u' && s.size() >= 4) {
      unsigned code =
          static_cast<unsigned>(std::strtoul(std::string(s.substr(0, 4)).c_str(), nullptr, 16));
      if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
      appendUtf8(out, code);
      s.remove_prefix(4);
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// {"type":"<type>","text":"<text>"} exactly, its members decoded; none when malformed.
std::optional<std::pair<std::string, std::string>> parseEventLine(std::string_view line) {
  static constexpr std::string_view kStart = "{\"type\":\"", kMiddle = ",\"text\":\"";
  if (!line.starts_with(kStart) || !isValidUtf8(line)) return std::nullopt;
  std::string_view rest = line.substr(kStart.size());
  std::optional<std::string> type = decodeJsonString(&rest);
  if (!type || !rest.starts_with(kMiddle)) return std::nullopt;
  rest.remove_prefix(kMiddle.size());
  std::optional<std::string> text = decodeJsonString(&rest);
  if (!text || rest != "}") return std::nullopt;
  return std::make_pair(*type, *text);
}

// The text as the host must read it back, up to how many U+FFFD stand for a run of
// invalid bytes: valid characters kept, every run of invalid bytes and U+FFFD one U+FFFD.
std::string comparable(std::string_view s) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  while (!s.empty()) {
    size_t length = validCharacterLength(s);
    if (length == 0 || s.starts_with(kReplacement)) {
      if (!out.ends_with(kReplacement)) out += kReplacement;
      s.remove_prefix(length == 0 ? 1 : length);
    } else {
      out.append(s.substr(0, length));
      s.remove_prefix(length);
    }
  }
  return out;
}

bool isOneLogLine(std::string_view line) {
  if (!line.starts_with("[tovra-voice] ") || !line.ends_with("\n")) return false;
  line.remove_suffix(1);
  if (!isValidUtf8(line)) return false;
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7F) return false;
  return line.find("\xC2\x85") == std::string_view::npos &&
         line.find("\xE2\x80\xA8") == std::string_view::npos &&
         line.find("\xE2\x80\xA9") == std::string_view::npos;
}

std::optional<std::string> checkEscapers(Random& random) {
  std::string text = randomText(random, 12);
  std::string line = formatEventLine("partial", text);
  auto parsed = parseEventLine(line);
  if (!parsed || parsed->first != "partial") return "malformed event line " + line;
  if (comparable(parsed->second) != comparable(text))
    return "event text does not read back: " + line;
  if (!isOneLogLine("[tovra-voice] " + escapeLogText(text) + "\n"))
    return "log text breaks the line: " + escapeLogText(text);
  return std::nullopt;
}

// Random lines cut into random pieces: the scanner must stop at the first complete
// line that isStopCommand accepts, and nowhere else.
std::optional<std::string> checkControlInput(Random& random) {
  std::string input;
  for (int n = static_cast<int>(random() % 6); n > 0; --n) {
    input += randomText(random, 6);
    if (random() % 3 != 0) input += '\n';
  }
  std::optional<size_t> expected;  // offset of the line feed ending the first stop line
  for (size_t start = 0, end; (end = input.find('\n', start)) != std::string::npos;
       start = end + 1) {
    if (isStopCommand(std::string_view(input).substr(start, end - start))) {
      expected = end;
      break;
    }
  }
  ControlInputScanner scanner;
  std::optional<size_t> found;
  for (size_t at = 0; at < input.size() && !found;) {
    size_t length = 1 + random() % 8;
    if (scanner.take(std::string_view(input).substr(at, length)))
      found = std::min(input.size(), at + length) - 1;
    at += length;
  }
  bool agrees = expected.has_value() == found.has_value() &&
                (!expected || (*found >= *expected && *found < *expected + 8));
  if (!agrees) return "control input disagrees on \"" + escapeLogText(input) + "\"";
  return std::nullopt;
}

// A whole run on the sim: random language and further arguments, random transcripts.
std::optional<std::string> checkRun(Random& random) {
  SimVoiceScenario scenario;
  scenario.recognizers = {{"en-US", {}}};
  scenario.recognition = {at(0.2).partialResult(randomText(random, 6)),
                          at(0.3).finalResult(randomText(random, 6))};
  scenario.inputEndsAt = 0.4;
  std::vector<std::string> arguments;
  for (int n = static_cast<int>(random() % 3); n > 0; --n)
    arguments.push_back(random() % 4 == 0 ? "en-US" : randomText(random, 4));
  std::vector<const char*> argv = {"tovra-voice"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  SimVoicePlatform platform(scenario);
  int status = runTovraVoice(static_cast<int>(argv.size()), argv.data(), platform);
  if (status != 0) return "exit status " + std::to_string(status);
  for (const std::string& line : platform.outputTexts()) {
    auto parsed = parseEventLine(line);
    if (!parsed || line.find('\n') != std::string::npos) return "malformed event " + line;
  }
  for (const std::string& line : platform.errorLines())
    if (!isOneLogLine(line)) return "malformed log line " + escapeLogText(line);
  return std::nullopt;
}

}  // namespace
}  // namespace tovra_voice

int main(int argc, char** argv) {
  using namespace tovra_voice;
  FuzzOptions options;
  if (!readOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: tovra_voice_fuzz [--seed N] [--cases N] [--seconds S]\n");
    return 2;
  }
  Random random(options.seed);
  auto start = std::chrono::steady_clock::now();
  auto more = [&](long index) {
    if (options.seconds <= 0) return index < options.cases;
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() < options.seconds;
  };
  long index = 0, runs = 0;
  for (; more(index); ++index) {
    std::optional<std::string> failure = checkEscapers(random);
    if (!failure) failure = checkControlInput(random);
    // Whole runs cost threads and a virtual clock: one case in 50.
    if (!failure && index % 50 == 0) {
      failure = checkRun(random);
      ++runs;
    }
    if (failure) {
      std::fprintf(stderr, "case %ld (seed %llu): %s\n", index,
                   static_cast<unsigned long long>(options.seed), failure->c_str());
      return 1;
    }
  }
  std::printf("tovra_voice_fuzz: %ld texts and inputs, %ld runs, seed %llu: all well formed\n",
              index, runs, static_cast<unsigned long long>(options.seed));
  return 0;
}
