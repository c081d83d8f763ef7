#include "app/restart_section.h"

#include <cstring>

bool AppendSectionEntry(std::vector<char>& block, std::size_t used, const std::string& entry,
                        std::size_t capacity) {
  return AppendSectionEntries(block, used, {entry}, capacity);
}

bool AppendSectionEntries(std::vector<char>& block, std::size_t used, const std::vector<std::string>& entries,
                          std::size_t capacity) {
  if (used > block.size() || used > capacity || entries.empty()) return false;
  // each entry with its zero, and the zero that ends the list
  std::size_t needed = 1;
  for (const std::string& entry : entries) {
    if (entry.empty() || entry.find('\0') != std::string::npos) return false;
    needed += entry.size() + 1;
  }
  if (capacity - used < needed) return false;
  if (block.size() < used + needed) block.resize(used + needed);
  std::size_t at = used;
  for (const std::string& entry : entries) {
    std::memcpy(block.data() + at, entry.data(), entry.size());
    at += entry.size();
    block[at++] = '\0';
  }
  block[at] = '\0';
  return true;
}
