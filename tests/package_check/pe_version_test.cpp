// The file version read from a program's bytes: the product stand-ins of the
// win32 build (real version resources made by the resource compiler), a small
// image made here with each of its fields damaged in turn, every truncation,
// and garbage. Under ASan every image lies in a buffer of exactly its size, so
// a read past its end stops the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/package_check/small_pe.h"
#include "tools/package_check/pe_version.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Passes the vector's own size as the bound, so the reader is given no byte past the end of the
// image.
PeVersion Read(const Bytes& bytes) { return ReadPeFileVersion(bytes.data(), bytes.size()); }

std::string Text(const PeVersion& v) { return v.Found ? VersionText(v.Version) : "none: " + v.Problem; }

// The win32 build of this tree: the tests need its stand-ins and refuse to
// pass without them.
std::string Win32Build() {
  // When the variable is unset, the empty result makes StandIn look under "/fixtures/…", find
  // nothing and report the missing build.
  const char* build = std::getenv("LM_WIN32_BUILD");
  return build ? build : "";
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, which StandIn treats as missing.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes StandIn(const std::string& version) {
  const std::string path = Win32Build() + "/fixtures/" + version + "/LmShot6.exe";
  Bytes bytes = ReadFile(path);
  // ADD_FAILURE fails the test but lets it go on, so callers check for an empty result and skip
  // their checks.
  if (bytes.empty())
    ADD_FAILURE() << path << " is missing: build the win32 build first (scripts/test.sh builds it before these tests)";
  return bytes;
}

// The size from which on every truncation of `image` yields its version, and
// below which none does.
std::size_t VersionThreshold(const Bytes& image, std::size_t from, std::size_t to, const PeVersion& whole) {
  // Starts at to + 1, meaning "no size in the range yields the version"; each found size must be
  // exactly one below the last, so the found sizes form one run ending at `to`. Example: from 0,
  // to 3, where sizes 3 and 2 are found and 1 and 0 are not: 4 becomes 3, then 2, and 2 is
  // returned.
  std::size_t threshold = to + 1;
  // The test-then-decrement runs the body for to, to − 1, … down to from, and stops without
  // wrapping the unsigned size even when from is 0.
  for (std::size_t size = to + 1; size-- > from;) {
    const Bytes cut(image.begin(), image.begin() + static_cast<long>(size));
    const PeVersion v = Read(cut);
    if (v.Found) {
      EXPECT_EQ(Text(v), Text(whole)) << "cut to " << size;
      EXPECT_EQ(threshold, size + 1) << "a shorter cut has the version, a longer one not: " << size;
      threshold = size;
    } else {
      // A cut that yields no version must still say why.
      EXPECT_FALSE(v.Problem.empty()) << "cut to " << size;
    }
  }
  return threshold;
}

}  // namespace

TEST(PeVersion, StandInsOfTheWin32Build) {
  struct Case { const char* version; const char* read; } cases[] = {
      {"6.10.3.1", "6.10.3.1"},
      {"6.10.3.2", "6.10.3.2"},
      {"none", "none: the program has no resources, so no version information"},
  };
  for (const Case& c : cases) {
    const Bytes bytes = StandIn(c.version);
    if (!bytes.empty()) EXPECT_EQ(Text(Read(bytes)), c.read) << c.version;
  }
}

TEST(PeVersion, TruncatedStandIn) {
  const Bytes image = StandIn("6.10.3.1");
  if (image.empty()) return;
  const PeVersion whole = Read(image);
  ASSERT_TRUE(whole.Found);
  // Every cut within the headers, then every cut around the end of the
  // version's fixed part, found by halving.
  EXPECT_GT(VersionThreshold(image, 0, 0x400, whole), 0x400u);
  // Bisection keeps low as a size without the version (0x400, shown above) and high as one with it
  // (the whole image); it stops at a gap of at most 256 bytes, which is then tried size by size.
  std::size_t low = 0x400, high = image.size();
  while (high - low > 256) {
    const std::size_t mid = low + (high - low) / 2;
    const Bytes cut(image.begin(), image.begin() + static_cast<long>(mid));
    (Read(cut).Found ? high : low) = mid;
  }
  const std::size_t threshold = VersionThreshold(image, low, high, whole);
  EXPECT_GT(threshold, low);
  EXPECT_LE(threshold, high);
}

TEST(PeVersion, SmallImage) {
  EXPECT_EQ(Text(Read(smallpe::Image(6, 10, 3, 1))), "6.10.3.1");
  EXPECT_EQ(Text(Read(smallpe::Image(65535, 0, 65535, 7))), "65535.0.65535.7");
  // With no resource directory, the reader must say so rather than report a version of 0.
  EXPECT_EQ(Text(Read(smallpe::Image(6, 0, 0, 0, false))),
            "none: the program has no resources, so no version information");
  // The file version is read, not the product version (9.9.9.9).
  EXPECT_EQ(VersionText(Read(smallpe::Image(1, 2, 3, 4)).Version), "1.2.3.4");
}

TEST(PeVersion, EveryTruncationOfTheSmallImage) {
  const Bytes image = smallpe::Image(6, 10, 3, 1);
  // Every cut shorter than kEnd fails and the whole image succeeds, so the last byte of the fixed
  // part is needed.
  EXPECT_EQ(VersionThreshold(image, 0, image.size(), Read(image)), std::size_t{smallpe::kEnd});
}

TEST(PeVersion, DamagedFields) {
  using namespace smallpe;
  // Each case damages one field of the small image, and the reader must refuse it with a reason
  // that contains the expected text.
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    const char* problem;  // a part of the reason given
  } cases[] = {
      {"no MZ", [](Bytes& b) { b[1] = 'X'; }, "does not begin with \"MZ\""},
      {"PE header beyond the end", [](Bytes& b) { Put32(b, 0x3C, 0xFFFFFFF0u); }, "no PE header"},
      {"PE header at the last bytes", [](Bytes& b) { Put32(b, 0x3C, kEnd - 2); }, "no PE header"},
      {"64-bit magic, directories short", [](Bytes& b) { Put16(b, kOptionalHeader, 0x20B); }, "no resources"},
      {"unknown magic", [](Bytes& b) { Put16(b, kOptionalHeader, 0x107); }, "unknown kind"},
      {"two directories only", [](Bytes& b) { Put32(b, kDirectoryCount, 2); }, "no resources"},
      {"optional header too short", [](Bytes& b) { Put16(b, kPeHeader + 20, 100); }, "no resources"},
      {"65535 sections", [](Bytes& b) { Put16(b, kSectionCount, 0xFFFF); }, "section table is cut short"},
      {"no section", [](Bytes& b) { Put16(b, kSectionCount, 0); }, "resource directory is damaged"},
      {"resources outside every section", [](Bytes& b) { Put32(b, kResourceEntry, 0x7FFFF000); },
       "resource directory is damaged"},
      {"section's bytes beyond the file", [](Bytes& b) { Put32(b, kSectionTable + 20, 0xFFFFFE00u); },
       "resource directory is damaged"},
      {"addresses near 4 GiB", [](Bytes& b) { Put32(b, kSectionTable + 8, 0xFFFFFFFFu);
                                              Put32(b, kSectionTable + 12, 0xFFFFFFFFu);
                                              Put32(b, kSectionTable + 16, 0xFFFFFFFFu);
                                              Put32(b, kResourceEntry, 0xFFFFFFFFu); },
       "lies outside the file"},
      {"65535 named entries before the numbered ones", [](Bytes& b) { Put16(b, kRaw + 12, 0xFFFF); },
       "resource directory is damaged"},
      {"no version type", [](Bytes& b) { Put32(b, kTypeEntry, 6); }, "hold no version information"},
      {"version type named by a string", [](Bytes& b) { Put32(b, kTypeEntry, 0x80000010u); },
       "hold no version information"},
      {"type leads to data, not a table", [](Bytes& b) { Put32(b, kTypeEntry + 4, kNameTable - kRaw); },
       "resource directory is damaged"},
      {"type table points at itself", [](Bytes& b) { Put32(b, kTypeEntry + 4, 0x80000000u); }, "not under the name 1"},
      {"name 2 instead of 1", [](Bytes& b) { Put32(b, kNameEntry, 2); }, "not under the name 1"},
      {"name table beyond the section", [](Bytes& b) { Put32(b, kTypeEntry + 4, 0xFFFFFFF0u); },
       "resource directory is damaged"},
      {"no language", [](Bytes& b) { Put16(b, kLanguageTable + 14, 0); }, "resource directory is damaged"},
      {"language leads to a table", [](Bytes& b) { Put32(b, kLanguageEntry + 4, 0x80000000u | 0x30); },
       "resource directory is damaged"},
      {"block beyond the file", [](Bytes& b) { Put32(b, kDataEntry, 0xFFFFFFF0u); }, "lies outside the file"},
      {"block larger than the file", [](Bytes& b) { Put32(b, kDataEntry + 4, 0xFFFFFFFFu); }, "lies outside the file"},
      {"block of 4 bytes", [](Bytes& b) { Put32(b, kDataEntry + 4, 4); }, "too short"},
      {"key without an end", [](Bytes& b) { for (uint32_t i = kKey; i < kEnd; i += 2) Put16(b, i, 'x'); },
       "its key has no end"},
      {"value shorter than the fixed part", [](Bytes& b) { Put16(b, kValueLength, 51); }, "no fixed part"},
      {"block ends inside the fixed part", [](Bytes& b) { Put32(b, kDataEntry + 4, kBlockSize - 1); },
       "no fixed part"},
      {"wrong signature", [](Bytes& b) { Put32(b, kFixed, 0xFEEF04BCu); }, "signature is wrong"},
  };
  for (const Case& c : cases) {
    // A fresh image for each case, so damage never builds up across cases.
    Bytes image = smallpe::Image(6, 10, 3, 1);
    c.damage(image);
    const PeVersion v = Read(image);
    EXPECT_FALSE(v.Found) << c.what << ": read " << Text(v);
    EXPECT_NE(v.Problem.find(c.problem), std::string::npos) << c.what << ": " << v.Problem;
  }
}

TEST(PeVersion, ShorterKeyMovesTheFixedPart) {
  // The system finds the value after the key's end, whatever the key says.
  Bytes image = smallpe::Image(6, 10, 3, 1);
  Bytes moved = image;
  // The block's header takes 6 bytes and "VS_" plus its ending zero takes 8, so the value is
  // placed at offset 16 after rounding 14 up to 4 bytes, instead of offset 40.
  smallpe::Put16(moved, smallpe::kKey + 2 * 3, 0);  // "VS_": the value starts 24 bytes earlier
  // Copies the 52-byte fixed part from its old place to the offset the shortened key implies.
  for (uint32_t i = 0; i < 52; ++i) moved[smallpe::kBlock + 16 + i] = image[smallpe::kFixed + i];
  EXPECT_EQ(Text(Read(moved)), "6.10.3.1");
}

TEST(PeVersion, Garbage) {
  // A fixed seed gives every run the same 2000 inputs, so a failure can be reproduced.
  std::mt19937 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes(random() % 1024);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // Half of the inputs that are long enough get past the first two checks, so the deeper parsing
    // also sees random bytes.
    if (round % 2 == 0 && bytes.size() >= 0x40) {
      // Past the first checks: "MZ", and a PE header where it points.
      bytes[0] = 'M';
      bytes[1] = 'Z';
      // pe stays within 0 to size − 0x40.
      const uint32_t pe = static_cast<uint32_t>(random() % (bytes.size() - 0x3F));
      smallpe::Put32(bytes, 0x3C, pe);
      if (pe + 4 <= bytes.size()) smallpe::Put32(bytes, pe, 0x00004550);
    }
    const PeVersion v = Read(bytes);
    // Whatever the bytes, a reason is given exactly when no version is found.
    EXPECT_EQ(v.Found, v.Problem.empty());
  }
  // A null pointer with a nonzero size must be refused rather than read.
  EXPECT_FALSE(ReadPeFileVersion(nullptr, 100).Found);
}
