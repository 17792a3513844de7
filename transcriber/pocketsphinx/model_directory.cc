/*
 * Turns a language identifier into the paths of the model files to load. The identifier is first
 * reduced to a lower-case tag, then the roots are tried in order and the first with a complete
 * model wins. A bad tag or an incomplete model gives nullopt. Only letters, digits and dashes
 * reach the tag, so it cannot bring a slash or a dot into the paths built from it.
 */
#include "model_directory.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef TOVRA_VOICE_MODEL_DIR
#define TOVRA_VOICE_MODEL_DIR "/usr/local/share/tovra-voice/models"
#endif

namespace tovra_voice {

namespace fs = std::filesystem;

namespace {

// BCP 47 tags are at most 35 characters; the limit also keeps paths short.
constexpr size_t kMaxTagLength = 35;

// The error_code overload makes a missing or unreadable path count as false instead of throwing.
bool isRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::optional<fs::path> firstFile(const fs::path& dir, std::initializer_list<std::string> names) {
  for (const auto& name : names) {
    if (isRegularFile(dir / name)) return dir / name;
  }
  return std::nullopt;
}

// For "en-us" a root must hold en-us/mdef, en-us.lm.bin or else en-us.lm, and en-us.dict or else
// cmudict-en-us.dict. Parts are not combined across roots.
std::optional<SphinxModelFiles> modelIn(const fs::path& dir, const std::string& tag) {
  if (!isRegularFile(dir / tag / "mdef")) return std::nullopt;
  auto languageModel = firstFile(dir, {tag + ".lm.bin", tag + ".lm"});
  auto dictionary = firstFile(dir, {tag + ".dict", "cmudict-" + tag + ".dict"});
  if (!languageModel || !dictionary) return std::nullopt;
  return SphinxModelFiles{(dir / tag).string(), languageModel->string(), dictionary->string()};
}

std::optional<fs::path> executableDirectory() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return exe.parent_path();
}

}  // namespace

std::optional<std::string> modelTagForLanguage(std::string_view language) {
  if (language.empty() || language.size() > kMaxTagLength) return std::nullopt;
  std::string tag;
  for (char c : language) {
    bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '-' && c != '_') return std::nullopt;
    // "en_US" and "en-US" both become "en-us".
    tag += c == '_' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return tag;
}

std::optional<SphinxModelFiles> findSphinxModel(std::string_view language,
                                                const std::vector<std::string>& roots) {
  auto tag = modelTagForLanguage(language);
  if (!tag) return std::nullopt;
  for (const auto& root : roots) {
    if (auto files = modelIn(fs::path(root) / *tag, *tag)) {
      files->packaged = root == kPackagedModelRoot;
      return files;
    }
  }
  return std::nullopt;
}

std::vector<std::string> defaultModelSearchRoots() {
  std::vector<std::string> roots;
  if (auto dir = executableDirectory()) {
    // An executable in /opt/x/bin gives /opt/x/share/tovra-voice/models, searched before the fixed
    // roots.
    roots.push_back((*dir / ".." / "share" / "tovra-voice" / "models").lexically_normal().string());
  }
  for (const char* root : {TOVRA_VOICE_MODEL_DIR, "/usr/local/share/tovra-voice/models",
                           "/usr/share/tovra-voice/models", kPackagedModelRoot}) {
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  }
  return roots;
}

}  // namespace tovra_voice
