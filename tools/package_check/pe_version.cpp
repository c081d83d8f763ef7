/*
 * Reads a Windows program's file version from its bytes without loading it. Image checks the DOS
 * and PE headers, keeps the resource directory's address and size and a copy of the section table,
 * then turns loaded addresses into file offsets. FindEntry walks one level of the resource tree,
 * and ReadPeFileVersion walks three levels (type, name, first language) to the version block,
 * skips its key and takes the version from the fixed part. Bytes bounds-checks every read, and
 * each failure leaves a Problem text and no version. ReadHeaders must run before Locate, U16At or
 * U32At, since it fills the section list they search.
 */
#include "tools/package_check/pe_version.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Offsets and values of the PE format.
constexpr std::size_t kDosHeaderSize = 0x40;
constexpr std::size_t kPeOffsetField = 0x3C;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
// The data directories start at these offsets, and the count of directories is the 32-bit field
// just before them, which ReadHeaders reads at `directories - 4`.
constexpr std::size_t kPe32Directories = 96;      // from the optional header's start
constexpr std::size_t kPe32PlusDirectories = 112;
constexpr uint32_t kResourceDirectory = 2;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kResourceTableSize = 16;
constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kVersionType = 16;  // RT_VERSION
constexpr uint32_t kVersionName = 1;   // VS_VERSION_INFO: the only one the system's version reader takes
constexpr std::size_t kVersionHeaderSize = 6;  // wLength, wValueLength, wType
constexpr std::size_t kFixedInfoSize = 52;     // VS_FIXEDFILEINFO
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BDu;

// Little-endian reads that refuse to go past the end of the bytes.
class Bytes {
 public:
  Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t size() const { return size_; }
  // Comparing `length` with `size_ - offset`, after checking `offset <= size_`, avoids overflow in
  // `offset + length`; with size 10 and offset 8, a length of 2 passes and a length of 3 fails.
  bool Has(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  bool U16(uint64_t offset, uint16_t& value) const {
    if (!Has(offset, 2)) return false;
    value = static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    return true;
  }
  bool U32(uint64_t offset, uint32_t& value) const {
    if (!Has(offset, 4)) return false;
    value = 0;
    // The loop starts at the highest byte and shifts each earlier one in below it, so byte 0 ends
    // up lowest.
    for (int i = 3; i >= 0; --i) value = value << 8 | data_[offset + i];
    return true;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
};

struct Section {
  uint32_t VirtualAddress = 0;
  uint32_t VirtualSize = 0;
  uint32_t RawSize = 0;
  uint32_t RawOffset = 0;
};

class Image {
 public:
  explicit Image(const Bytes& bytes) : bytes_(bytes) {}

  // Reads the headers; an empty text when they are sound.
  std::string ReadHeaders() {
    uint16_t magic = 0;
    if (bytes_.size() < kDosHeaderSize) return "the file is too short to be a Windows program";
    if (!bytes_.U16(0, magic) || magic != 0x5A4D) return "not a Windows program (it does not begin with \"MZ\")";
    uint32_t pe = 0, signature = 0;
    if (!bytes_.U32(kPeOffsetField, pe) || !bytes_.U32(pe, signature) || signature != 0x00004550)
      return "not a Windows program (no PE header where its DOS header points)";
    // The file header follows the 4-byte PE signature; the section count is at +2 and the optional
    // header's declared size is at +16.
    const uint64_t fileHeader = uint64_t{pe} + 4;
    uint16_t sections = 0, optionalSize = 0;
    if (!bytes_.U16(fileHeader + 2, sections) || !bytes_.U16(fileHeader + 16, optionalSize))
      return "the PE header is cut short";
    const uint64_t optional = fileHeader + kFileHeaderSize;
    uint16_t optionalMagic = 0;
    if (!bytes_.U16(optional, optionalMagic)) return "the PE header is cut short";
    std::size_t directories = 0;
    if (optionalMagic == kPe32Magic) directories = kPe32Directories;
    else if (optionalMagic == kPe32PlusMagic) directories = kPe32PlusDirectories;
    else return "the PE header is of an unknown kind";
    uint32_t directoryCount = 0;
    const uint64_t resourceEntry = optional + directories + kResourceDirectory * kDirectoryEntrySize;
    // The resource entry is directory 2, so the count must exceed 2 and its 8 bytes must lie
    // within the declared optional size; for PE32 that means 96 + 3 * 8 = 120 must be at most
    // `optionalSize`.
    if (!bytes_.U32(optional + directories - 4, directoryCount) || directoryCount <= kResourceDirectory ||
        directories + (kResourceDirectory + 1) * kDirectoryEntrySize > optionalSize ||
        !bytes_.U32(resourceEntry, resourceRva_) || !bytes_.U32(resourceEntry + 4, resourceSize_))
      return "the program has no resources, so no version information";
    // The section table starts where the declared optional size ends, whatever the magic says.
    const uint64_t table = optional + optionalSize;
    if (!bytes_.Has(table, uint64_t{sections} * kSectionHeaderSize)) return "the section table is cut short";
    for (uint16_t i = 0; i < sections; ++i) {
      const uint64_t at = table + uint64_t{i} * kSectionHeaderSize;
      Section s;
      // These reads are not checked one by one because the `Has` above already covered the whole
      // table.
      bytes_.U32(at + 8, s.VirtualSize);
      bytes_.U32(at + 12, s.VirtualAddress);
      bytes_.U32(at + 16, s.RawSize);
      bytes_.U32(at + 20, s.RawOffset);
      sections_.push_back(s);
    }
    // A zero address and a zero size both count as no resources. This check comes after the table
    // is read, so a cut-short table is reported first.
    if (resourceRva_ == 0 || resourceSize_ == 0) return "the program has no resources, so no version information";
    return std::string();
  }

  uint32_t ResourceRva() const { return resourceRva_; }

  // The file offset of `length` bytes at the address `rva` once loaded: they
  // must lie in one section's bytes in the file, and in the file.
  bool Locate(uint64_t rva, uint64_t length, uint64_t& offset) const {
    for (const Section& s : sections_) {
      // A section's bytes in the file are the smaller of its virtual and raw sizes, or the raw
      // size alone when the virtual size is zero. With address 0x1000, 0x200 bytes in the file and
      // rva 0x11F0, a length of 4 fits and a length of 0x20 does not.
      const uint64_t inFile = s.VirtualSize == 0 ? s.RawSize : std::min(s.VirtualSize, s.RawSize);
      if (rva < s.VirtualAddress || rva - s.VirtualAddress > inFile || length > inFile - (rva - s.VirtualAddress))
        continue;
      offset = uint64_t{s.RawOffset} + (rva - s.VirtualAddress);
      // The first section that holds the range decides the result: if its file bytes run past the
      // end of the file, the answer is false and later sections are not tried.
      return bytes_.Has(offset, length);
    }
    return false;
  }

  bool U16At(uint64_t rva, uint16_t& value) const {
    uint64_t offset = 0;
    return Locate(rva, 2, offset) && bytes_.U16(offset, value);
  }
  bool U32At(uint64_t rva, uint32_t& value) const {
    uint64_t offset = 0;
    return Locate(rva, 4, offset) && bytes_.U32(offset, value);
  }

 private:
  // Only a reference is kept, so the Bytes must outlive the Image; in ReadPeFileVersion both are
  // locals of the same call.
  const Bytes& bytes_;
  std::vector<Section> sections_;
  uint32_t resourceRva_ = 0;
  uint32_t resourceSize_ = 0;
};

// Damaged means a read failed, and Absent means the table was readable but no entry matched.
enum class Lookup { Found, Absent, Damaged };

// The entry of a resource table at `table` (an address) named by the number
// `id`, or its first entry when `id` is negative. `target` is what the entry
// points to, relative to the resource directory's start; `isTable` says
// whether that is a further table or a data entry.
Lookup FindEntry(const Image& image, uint64_t table, int64_t id, uint32_t& target, bool& isTable) {
  uint16_t named = 0, numbered = 0;
  if (!image.U16At(table + 12, named) || !image.U16At(table + 14, numbered)) return Lookup::Damaged;
  // When searching by number, the named entries are skipped; with `id` -1 the search starts at 0,
  // so the very first entry is returned.
  const uint32_t first = id < 0 ? 0 : named;  // numbered entries follow the named ones
  const uint32_t end = uint32_t{named} + numbered;
  for (uint32_t i = first; i < end; ++i) {
    const uint64_t entry = table + kResourceTableSize + uint64_t{i} * kDirectoryEntrySize;
    uint32_t name = 0, offset = 0;
    if (!image.U32At(entry, name) || !image.U32At(entry + 4, offset)) return Lookup::Damaged;
    // A name with the high bit set refers to a string, so it never matches a number.
    if (id >= 0 && ((name & kHighBit) != 0 || name != static_cast<uint32_t>(id))) continue;
    isTable = (offset & kHighBit) != 0;
    // The high bit marks a further table; the rest is an offset from the directory root, which is
    // why callers add `root`.
    target = offset & ~kHighBit;
    return Lookup::Found;
  }
  return Lookup::Absent;
}

}  // namespace

PeVersion ReadPeFileVersion(const uint8_t* data, std::size_t size) {
  PeVersion result;
  // A null pointer is read as zero bytes, so it ends with the too-short problem.
  const Bytes bytes(data, data == nullptr ? 0 : size);
  Image image(bytes);
  result.Problem = image.ReadHeaders();
  if (!result.Problem.empty()) return result;

  const uint64_t root = image.ResourceRva();
  uint32_t target = 0;
  bool isTable = false;
  const char* const damaged = "its resource directory is damaged";
  // Three levels: type, name, language (the first one there is).
  switch (FindEntry(image, root, kVersionType, target, isTable)) {
    case Lookup::Damaged: result.Problem = damaged; return result;
    case Lookup::Absent: result.Problem = "its resources hold no version information"; return result;
    case Lookup::Found: break;
  }
  // The type entry must lead to a table of names, not straight to data.
  if (!isTable) { result.Problem = damaged; return result; }
  switch (FindEntry(image, root + target, kVersionName, target, isTable)) {
    case Lookup::Damaged: result.Problem = damaged; return result;
    case Lookup::Absent:
      result.Problem = "its version information is not under the name 1, where the system looks for it";
      return result;
    case Lookup::Found: break;
  }
  // The third level takes the first language there is, and it must be a data entry, not a further
  // table.
  if (!isTable || FindEntry(image, root + target, -1, target, isTable) != Lookup::Found || isTable) {
    result.Problem = damaged;
    return result;
  }
  uint32_t blockRva = 0, blockSize = 0;
  // The data entry holds the block's loaded address, not an offset from the root, which is why
  // Locate is given `blockRva` directly.
  if (!image.U32At(root + target, blockRva) || !image.U32At(root + target + 4, blockSize)) {
    result.Problem = damaged;
    return result;
  }

  // The version block: its header, a key of UTF-16 characters ended by a zero,
  // then its value, the fixed part, on the next 32-bit boundary.
  uint64_t block = 0;
  uint16_t valueLength = 0;
  if (blockSize < kVersionHeaderSize) {
    result.Problem = "its version information is damaged (too short)";
    return result;
  }
  if (!image.Locate(blockRva, blockSize, block) || !bytes.U16(block + 2, valueLength)) {
    result.Problem = "its version information lies outside the file";
    return result;
  }
  uint64_t value = block + kVersionHeaderSize;
  // `c` starts at 1 so the loop runs at least once. The step runs after each read, so `value` ends
  // just past the terminating zero.
  for (uint16_t c = 1; c != 0; value += 2) {
    if (value + 2 > block + blockSize || !bytes.U16(value, c)) {
      result.Problem = "its version information is damaged (its key has no end)";
      return result;
    }
  }
  // This rounds the distance from the block's start up to a multiple of 4; a key ending 38 bytes
  // in puts the fixed part at 40.
  value = block + ((value - block + 3) & ~uint64_t{3});
  uint32_t signature = 0, ms = 0, ls = 0;
  // The fixed part must be declared at least 52 bytes long and must fit inside the block.
  if (valueLength < kFixedInfoSize || value + kFixedInfoSize > block + blockSize) {
    result.Problem = "its version information has no fixed part with the file version";
    return result;
  }
  // These reads are unchecked because the block was located within the file and the fixed part was
  // just shown to fit inside it.
  bytes.U32(value, signature);
  bytes.U32(value + 8, ms);
  bytes.U32(value + 12, ls);
  if (signature != kFixedInfoSignature) {
    result.Problem = "its version information is damaged (the fixed part's signature is wrong)";
    return result;
  }
  result.Found = true;
  // `ms` holds the major number high and the minor number low, and `ls` holds the release and
  // build numbers; 0x00060002 and 0x00010005 give 6.2.1.5.
  result.Version = VersionNumber{ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF};
  return result;
}

std::string VersionText(const VersionNumber& v) {
  // 48 bytes leave room for four 10-digit numbers, three dots and the terminator, which is 44.
  char text[48];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(v.Major), static_cast<unsigned>(v.Minor),
                static_cast<unsigned>(v.Release), static_cast<unsigned>(v.Build));
  return text;
}
