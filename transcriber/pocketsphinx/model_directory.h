#pragma once

// Where tovra-voice finds the PocketSphinx model of a language.
//
// The language identifier (e.g. "en-US") is lower-cased, with "_" read as "-", into a
// tag ("en-us"). Each search root may hold one directory per tag in the layout of
// Debian's pocketsphinx models:
//
//   <root>/<tag>/<tag>/            acoustic model (holds mdef)
//   <root>/<tag>/<tag>.lm.bin      language model (or <tag>.lm)
//   <root>/<tag>/<tag>.dict        pronunciation dictionary (or cmudict-<tag>.dict)
//
// The roots, in order: <executable's directory>/../share/tovra-voice/models, the
// install prefix's share/tovra-voice/models, /usr/local/share/tovra-voice/models,
// /usr/share/tovra-voice/models, and Debian's /usr/share/pocketsphinx/model (which
// covers en-US through the pocketsphinx-en-us package). Installing a model in that
// layout under one of the tovra-voice roots adds its language.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra_voice {

// Where the distribution's own pocketsphinx models are installed.
inline constexpr const char* kPackagedModelRoot = "/usr/share/pocketsphinx/model";

struct SphinxModelFiles {
  std::string acousticModel;  // directory
  std::string languageModel;
  std::string dictionary;
  // Found under kPackagedModelRoot, i.e. installed by the distribution's package.
  bool packaged = false;
};

// The tag of a language identifier, or none when the identifier cannot name a model
// directory (empty, too long, or holding anything but letters, digits, "-" and "_").
std::optional<std::string> modelTagForLanguage(std::string_view language);

// The first complete model for the language under `roots`, searched in order.
std::optional<SphinxModelFiles> findSphinxModel(std::string_view language,
                                                const std::vector<std::string>& roots);

// The search roots described above, for this executable.
std::vector<std::string> defaultModelSearchRoots();

}  // namespace tovra_voice
