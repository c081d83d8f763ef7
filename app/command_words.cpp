/*
 * Reports whether any listed word appears at or after a given argument position, ignoring ASCII
 * case.
 */
#include "app/command_words.h"

bool HasWordFrom(const std::vector<std::string>& args, size_t from,
                 std::initializer_list<const char*> words) {
  for (size_t i = from; i < args.size(); ++i)
    for (const char* w : words)
      if (EqualsNoCase(args[i], w)) return true;
  return false;
}
