// What a Windows user is handed: `cpack -G ZIP` in the Windows build folder
// makes qvsum-1.0-win64.zip, and the qvsum.exe in it carries a manifest, a
// version resource and a header that names Vista, the oldest Windows it
// runs on. The program file is read as the PE file it is, here, without
// Windows. Runs when QVSUM_WINDOWS_BUILD names the folder of a Windows build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::TempDir;
using testing::fileExists;
using testing::readFile;

// The few parts of a PE file the checks look at.
class ProgramFile {
 public:
  explicit ProgramFile(std::string bytes) : bytes_(std::move(bytes)) {
    std::uint32_t header = at<std::uint32_t>(0x3C);
    if (bytes_.compare(header, 4, std::string_view("PE\0\0", 4)) != 0) return;
    std::uint32_t coff = header + 4;
    std::uint16_t sections = at<std::uint16_t>(coff + 2);
    std::uint16_t optionalSize = at<std::uint16_t>(coff + 16);
    optional_ = coff + 20;
    if (at<std::uint16_t>(optional_) != 0x20B) return;  // PE32+
    resourceRva_ = at<std::uint32_t>(optional_ + 112 + 2 * 8);
    for (std::uint16_t i = 0; i < sections; ++i) {
      std::uint32_t section = optional_ + optionalSize + 40u * i;
      sections_.push_back({at<std::uint32_t>(section + 12), at<std::uint32_t>(section + 8),
                           at<std::uint32_t>(section + 20)});
    }
    valid_ = true;
  }

  bool valid() const { return valid_; }
  std::uint16_t majorOperatingSystemVersion() const { return at<std::uint16_t>(optional_ + 40); }
  std::uint16_t majorSubsystemVersion() const { return at<std::uint16_t>(optional_ + 48); }
  std::uint16_t minorSubsystemVersion() const { return at<std::uint16_t>(optional_ + 50); }

  // The first language's bytes of resource `type`/`id`, if there is one.
  std::optional<std::string> resource(std::uint32_t type, std::uint32_t id) const {
    std::optional<std::uint32_t> base = offsetOf(resourceRva_);
    if (!base) return std::nullopt;
    std::optional<std::uint32_t> names = entry(*base, *base, type);
    std::optional<std::uint32_t> languages = names ? entry(*base, *names, id) : std::nullopt;
    std::optional<std::uint32_t> data = languages ? entry(*base, *languages, std::nullopt) : std::nullopt;
    if (!data) return std::nullopt;
    std::optional<std::uint32_t> start = offsetOf(at<std::uint32_t>(*data));
    if (!start) return std::nullopt;
    return bytes_.substr(*start, at<std::uint32_t>(*data + 4));
  }

 private:
  struct Section {
    std::uint32_t rva, size, fileOffset;
  };

  template <typename T>
  T at(std::size_t offset) const {
    T value{};
    if (offset + sizeof value <= bytes_.size()) std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }
  std::optional<std::uint32_t> offsetOf(std::uint32_t rva) const {
    for (const Section& section : sections_) {
      if (rva >= section.rva && rva < section.rva + section.size) return rva - section.rva + section.fileOffset;
    }
    return std::nullopt;
  }
  // The entry of the directory at `directory` with that numeric id (the
  // first one when none is asked for): a subdirectory's offset, or a data
  // entry's.
  std::optional<std::uint32_t> entry(std::uint32_t base, std::uint32_t directory,
                                     std::optional<std::uint32_t> id) const {
    std::uint32_t count = at<std::uint16_t>(directory + 12) + at<std::uint16_t>(directory + 14);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t item = directory + 16 + 8 * i;
      if (id && at<std::uint32_t>(item) != *id) continue;
      return base + (at<std::uint32_t>(item + 4) & 0x7FFFFFFF);
    }
    return std::nullopt;
  }

  std::string bytes_;
  std::uint32_t optional_ = 0;
  std::uint32_t resourceRva_ = 0;
  std::vector<Section> sections_;
  bool valid_ = false;
};

constexpr std::uint32_t kVersionResource = 16;
constexpr std::uint32_t kManifestResource = 24;

std::string utf16(std::string_view ascii) {
  std::string text;
  for (char c : ascii) text += std::string{c, '\0'};
  return text;
}

bool hasOnlyCrLfLineEnds(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return text.find("\r\n") != std::string::npos;
}

class WindowsProgramFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("QVSUM_WINDOWS_BUILD");
    if (build == nullptr || !fileExists(std::string(build) + "/qvsum.exe")) {
      GTEST_SKIP() << "no Windows build (QVSUM_WINDOWS_BUILD)";
    }
    buildFolder = build;
  }

  // The program file holds what Windows reads before it runs it.
  static void expectWhatWindowsReads(const std::string& path) {
    SCOPED_TRACE(path);
    ProgramFile program(readFile(path));
    ASSERT_TRUE(program.valid());
    EXPECT_EQ(program.majorSubsystemVersion(), 6);  // Vista
    EXPECT_EQ(program.minorSubsystemVersion(), 0);
    EXPECT_EQ(program.majorOperatingSystemVersion(), 6);

    std::optional<std::string> manifest = program.resource(kManifestResource, 1);
    ASSERT_TRUE(manifest.has_value()) << "no manifest";
    for (const char* supported : {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                                  "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                                  "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
      EXPECT_NE(manifest->find(std::string("<supportedOS Id=\"") + supported + "\"/>"), std::string::npos)
          << supported;
    }
    EXPECT_NE(manifest->find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest->find(">true</longPathAware>"), std::string::npos);

    std::optional<std::string> version = program.resource(kVersionResource, 1);
    ASSERT_TRUE(version.has_value()) << "no version resource";
    // The fixed part: its signature, then the file's and the product's
    // version, 1.0.0.0 each.
    std::size_t fixed = version->find(std::string("\xBD\x04\xEF\xFE", 4));
    ASSERT_NE(fixed, std::string::npos);
    EXPECT_EQ(version->substr(fixed + 8, 16), std::string("\0\0\1\0\0\0\0\0\0\0\1\0\0\0\0\0", 16));
    for (const char* text : {"ProductName", "QVSUM", "FileVersion", "1.0", "OriginalFilename", "qvsum.exe"}) {
      EXPECT_NE(version->find(utf16(text)), std::string::npos) << text;
    }
  }

  std::string buildFolder;
};

TEST_F(WindowsProgramFileTest, TheProgramFileCarriesAManifestAVersionAndVistasSubsystem) {
  expectWhatWindowsReads(buildFolder + "/qvsum.exe");
}

// cpack in the build folder, its package put elsewhere: the zip holds one
// folder of its name with the program, the licence and README.txt.
TEST_F(WindowsProgramFileTest, CpackMakesAZipOfTheProgramTheLicenceAndAUsage) {
  TempDir packages, unpacked;
  std::string pack = std::string("cd '") + buildFolder + "' && '" + QVSUM_CPACK + "' -G ZIP -B '" + packages.path() +
                     "' >'" + packages.file("cpack.out") + "' 2>&1";
  ASSERT_EQ(std::system(pack.c_str()), 0) << readFile(packages.file("cpack.out"));
  std::string zip = packages.file("qvsum-1.0-win64.zip");
  ASSERT_TRUE(fileExists(zip));
  std::string list = std::string("cd '") + unpacked.path() + "' && '" + QVSUM_CMAKE + "' -E tar tf '" + zip + "' >'" +
                     packages.file("list") + "' && '" + QVSUM_CMAKE + "' -E tar xf '" + zip + "'";
  ASSERT_EQ(std::system(list.c_str()), 0);
  EXPECT_EQ(readFile(packages.file("list")),
            "qvsum-1.0-win64/LICENSE\nqvsum-1.0-win64/README.txt\nqvsum-1.0-win64/qvsum.exe\n");

  std::string folder = unpacked.file("qvsum-1.0-win64");
  expectWhatWindowsReads(folder + "/qvsum.exe");
  std::string readme = readFile(folder + "/README.txt");
  std::string licence = readFile(folder + "/LICENSE");
  EXPECT_TRUE(hasOnlyCrLfLineEnds(readme));
  EXPECT_TRUE(hasOnlyCrLfLineEnds(licence));
  EXPECT_TRUE(readme.starts_with("QVSUM 1.0 for Windows\r\n")) << readme;
  for (const char* part : {"qvsum.rpt", "\"C:\\logs\\my log.txt\"", "/?", "Ctrl+C", "Vista"}) {
    EXPECT_NE(readme.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(readme.find("man qvsum"), std::string::npos);
  EXPECT_NE(licence.find("MIT License\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qvsum
