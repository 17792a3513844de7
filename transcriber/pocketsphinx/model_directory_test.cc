#include "model_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tovra_voice {
namespace {

namespace fs = std::filesystem;

TEST(ModelTagTest, MapsLanguageIdentifiers) {
  struct Case {
    const char* language;
    std::optional<std::string> tag;
  } cases[] = {
      {"en-US", "en-us"},
      {"fr_FR", "fr-fr"},
      {"zh-Hans-CN", "zh-hans-cn"},
      {"", std::nullopt},
      {"../etc", std::nullopt},
      {"en/US", std::nullopt},
      {"en US", std::nullopt},
      {"en-US\n", std::nullopt},
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modelTagForLanguage(c.language), c.tag) << c.language;
  }
}

class ModelSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("tovra-models-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  // A complete model in Debian's layout under root/<name>/<tag>.
  fs::path installModel(const std::string& name, const std::string& tag,
                        const std::string& dictionary) {
    fs::path dir = root_ / name / tag;
    touch(dir / tag / "mdef");
    touch(dir / (tag + ".lm.bin"));
    touch(dir / dictionary);
    return dir;
  }

  fs::path root_;
};

TEST_F(ModelSearchTest, FindsDebianLayoutWithCmudictName) {
  fs::path dir = installModel("debian", "en-us", "cmudict-en-us.dict");
  touch(dir / "en-us-phone.lm.bin");
  auto files = findSphinxModel("en-US", {(root_ / "debian").string()});
  ASSERT_TRUE(files);
  EXPECT_EQ(files->acousticModel, (dir / "en-us").string());
  EXPECT_EQ(files->languageModel, (dir / "en-us.lm.bin").string());
  EXPECT_EQ(files->dictionary, (dir / "cmudict-en-us.dict").string());
  EXPECT_FALSE(files->packaged);
}

TEST(PackagedModelTest, DebianEnglishModelIsFoundAndMarkedPackaged) {
  auto files = findSphinxModel("en-US", defaultModelSearchRoots());
  if (!files || files->acousticModel.rfind(kPackagedModelRoot, 0) != 0) {
    GTEST_SKIP() << "pocketsphinx-en-us is not installed (or overridden)";
  }
  EXPECT_TRUE(files->packaged);
  EXPECT_EQ(files->languageModel, std::string(kPackagedModelRoot) + "/en-us/en-us.lm.bin");
}

TEST_F(ModelSearchTest, FirstRootWithACompleteModelWins) {
  fs::path incomplete = root_ / "first" / "fr-fr";
  touch(incomplete / "fr-fr" / "mdef");
  touch(incomplete / "fr-fr.lm.bin");  // no dictionary
  fs::path second = installModel("second", "fr-fr", "fr-fr.dict");
  installModel("third", "fr-fr", "fr-fr.dict");
  auto files = findSphinxModel("fr-FR", {(root_ / "missing").string(), (root_ / "first").string(),
                                         (root_ / "second").string(), (root_ / "third").string()});
  ASSERT_TRUE(files);
  EXPECT_EQ(files->dictionary, (second / "fr-fr.dict").string());
}

TEST_F(ModelSearchTest, NoModelWithoutAcousticModelOrForUnsafeLanguage) {
  fs::path dir = root_ / "models" / "de-de";
  touch(dir / "de-de.lm.bin");
  touch(dir / "de-de.dict");
  fs::create_directories(dir / "de-de");  // no mdef
  EXPECT_FALSE(findSphinxModel("de-DE", {(root_ / "models").string()}));
  installModel("models", "x", "x.dict");
  EXPECT_FALSE(findSphinxModel("../models/x", {(root_ / "models").string()}));
}

TEST(DefaultModelSearchRootsTest, EndWithDebianModelsAndHoldNoDuplicates) {
  auto roots = defaultModelSearchRoots();
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots.back(), "/usr/share/pocketsphinx/model");
  EXPECT_NE(std::find(roots.begin(), roots.end(), "/usr/share/tovra-voice/models"), roots.end());
  for (size_t i = 0; i < roots.size(); ++i) {
    for (size_t j = i + 1; j < roots.size(); ++j) EXPECT_NE(roots[i], roots[j]);
  }
}

}  // namespace
}  // namespace tovra_voice
