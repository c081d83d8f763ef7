// A small 32-bit Windows program image, made byte by byte for the tests: the
// headers, one resource section, and in it a version resource (type 16, name
// 1, language 0x409) with a fixed part. The offsets of its fields are named,
// so that a test can damage one of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace smallpe {

constexpr uint32_t kPeHeader = 0x40;                 // "PE\0\0"
constexpr uint32_t kSectionCount = kPeHeader + 6;    // u16
constexpr uint32_t kOptionalHeader = kPeHeader + 24;
constexpr uint32_t kOptionalSize = 0xE0;
constexpr uint32_t kDirectoryCount = kOptionalHeader + 92;   // u32
constexpr uint32_t kResourceEntry = kOptionalHeader + 112;   // u32 RVA, u32 size
constexpr uint32_t kSectionTable = kOptionalHeader + kOptionalSize;
constexpr uint32_t kRaw = 0x200;     // the resource section in the file
constexpr uint32_t kRva = 0x1000;    // ... and once loaded
// Within the resource section:
constexpr uint32_t kTypeEntry = kRaw + 16;         // u32 name (16), u32 offset
constexpr uint32_t kNameTable = kRaw + 0x18;
constexpr uint32_t kNameEntry = kNameTable + 16;   // u32 name (1), u32 offset
constexpr uint32_t kLanguageTable = kRaw + 0x30;
constexpr uint32_t kLanguageEntry = kLanguageTable + 16;
constexpr uint32_t kDataEntry = kRaw + 0x48;       // u32 RVA, u32 size
constexpr uint32_t kBlock = kRaw + 0x58;           // the version block
constexpr uint32_t kValueLength = kBlock + 2;      // u16
constexpr uint32_t kKey = kBlock + 6;              // "VS_VERSION_INFO" in UTF-16, ended by a zero
constexpr uint32_t kFixed = kBlock + 40;           // VS_FIXEDFILEINFO
constexpr uint32_t kBlockSize = 40 + 52;
constexpr uint32_t kEnd = kBlock + kBlockSize;

inline void Put16(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The image of a program whose file version is a.b.c.d; with `resources`
// false, one without any resource directory.
inline std::vector<uint8_t> Image(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool resources = true) {
  std::vector<uint8_t> image(kEnd, 0);
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, kPeHeader);
  Put32(image, kPeHeader, 0x00004550);
  Put16(image, kPeHeader + 4, 0x14C);  // i386
  Put16(image, kSectionCount, 1);
  Put16(image, kPeHeader + 20, kOptionalSize);
  Put16(image, kPeHeader + 22, 0x0102);
  Put16(image, kOptionalHeader, 0x10B);
  Put32(image, kOptionalHeader + 28, 0x400000);  // image base
  Put32(image, kOptionalHeader + 32, 0x1000);    // section alignment
  Put32(image, kOptionalHeader + 36, 0x200);     // file alignment
  Put32(image, kOptionalHeader + 56, 0x2000);    // image size
  Put32(image, kOptionalHeader + 60, kRaw);      // header size
  Put16(image, kOptionalHeader + 68, 2);         // GUI
  Put32(image, kDirectoryCount, 16);
  if (resources) {
    Put32(image, kResourceEntry, kRva);
    Put32(image, kResourceEntry + 4, kEnd - kRaw);
  }
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  for (int i = 0; i < 8; ++i) image[kSectionTable + i] = static_cast<uint8_t>(name[i]);
  Put32(image, kSectionTable + 8, kEnd - kRaw);
  Put32(image, kSectionTable + 12, kRva);
  Put32(image, kSectionTable + 16, kEnd - kRaw);
  Put32(image, kSectionTable + 20, kRaw);
  Put32(image, kSectionTable + 36, 0x40000040);
  if (!resources) return image;

  // Type table: one numbered entry, RT_VERSION, to the name table; then the
  // name table (VS_VERSION_INFO) and the language table, to the data entry.
  Put16(image, kRaw + 14, 1);
  Put32(image, kTypeEntry, 16);
  Put32(image, kTypeEntry + 4, 0x80000000u | (kNameTable - kRaw));
  Put16(image, kNameTable + 14, 1);
  Put32(image, kNameEntry, 1);
  Put32(image, kNameEntry + 4, 0x80000000u | (kLanguageTable - kRaw));
  Put16(image, kLanguageTable + 14, 1);
  Put32(image, kLanguageEntry, 0x409);
  Put32(image, kLanguageEntry + 4, kDataEntry - kRaw);
  Put32(image, kDataEntry, kRva + (kBlock - kRaw));
  Put32(image, kDataEntry + 4, kBlockSize);

  Put16(image, kBlock, kBlockSize);
  Put16(image, kValueLength, 52);
  const std::string key = "VS_VERSION_INFO";
  for (std::size_t i = 0; i < key.size(); ++i) Put16(image, kKey + 2 * static_cast<uint32_t>(i), key[i]);
  Put32(image, kFixed, 0xFEEF04BDu);
  Put32(image, kFixed + 4, 0x00010000);
  Put32(image, kFixed + 8, uint32_t{a} << 16 | b);
  Put32(image, kFixed + 12, uint32_t{c} << 16 | d);
  Put32(image, kFixed + 16, 0x00090009);  // the product version differs on purpose
  Put32(image, kFixed + 20, 0x00090009);
  Put32(image, kFixed + 32, 0x00040004);  // VOS_NT_WINDOWS32
  Put32(image, kFixed + 36, 1);           // VFT_APP
  return image;
}

}  // namespace smallpe
