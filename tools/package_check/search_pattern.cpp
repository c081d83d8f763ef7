#include "tools/package_check/search_pattern.h"

#include <utility>
#include <vector>

namespace {

// The search turns the wildcards into these before it compares.
enum class Kind { Char, Star, OneOrNone, DotOrEnd, StarToLastDot };
struct Token {
  Kind kind;
  char c;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<Token> Tokens(const std::string& pattern) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const bool last = i + 1 == pattern.size();
    if (c == '?') {
      tokens.push_back({Kind::OneOrNone, 0});
    } else if (c == '.' && last && !tokens.empty() && tokens.back().kind == Kind::Star) {
      tokens.back().kind = Kind::StarToLastDot;
    } else if (c == '.' && !last && (pattern[i + 1] == '?' || pattern[i + 1] == '*')) {
      tokens.push_back({Kind::DotOrEnd, 0});
    } else if (c == '*') {
      tokens.push_back({Kind::Star, 0});
    } else {
      tokens.push_back({Kind::Char, Lower(c)});
    }
  }
  return tokens;
}

class Matcher {
 public:
  Matcher(std::vector<Token> tokens, const std::string& name)
      : tokens_(std::move(tokens)), name_(name), lastDot_(name.rfind('.')),
        memo_((tokens_.size() + 1) * (name.size() + 1), kUnknown) {}

  // Each pair of positions is worked out once: a pattern of many stars takes
  // time in proportion to its length times the name's, not exponential time.
  bool Match(std::size_t t, std::size_t n) {
    char& known = memo_[t * (name_.size() + 1) + n];
    if (known == kUnknown) known = Compute(t, n) ? kYes : kNo;
    return known == kYes;
  }

 private:
  static constexpr char kUnknown = 0, kYes = 1, kNo = 2;

  bool Compute(std::size_t t, std::size_t n) {
    const bool atEnd = n == name_.size();
    if (t == tokens_.size()) return atEnd;
    const Token& token = tokens_[t];
    switch (token.kind) {
      case Kind::Char:
        return !atEnd && Lower(name_[n]) == token.c && Match(t + 1, n + 1);
      case Kind::Star:
        return Match(t + 1, n) || (!atEnd && Match(t, n + 1));
      case Kind::OneOrNone:
        if (atEnd || name_[n] == '.') {
          std::size_t after = t;
          while (after < tokens_.size() && tokens_[after].kind == Kind::OneOrNone) ++after;
          return Match(after, n);
        }
        return Match(t + 1, n + 1);
      case Kind::DotOrEnd:
        return atEnd ? Match(t + 1, n) : name_[n] == '.' && Match(t + 1, n + 1);
      case Kind::StarToLastDot:
        return Match(t + 1, n) || (!atEnd && n != lastDot_ && Match(t, n + 1));
    }
    return false;
  }

  std::vector<Token> tokens_;
  const std::string& name_;
  std::string::size_type lastDot_;
  std::vector<char> memo_;
};

}  // namespace

bool MatchesSearchPattern(const std::string& pattern, const std::string& name) {
  Matcher matcher(Tokens(pattern), name);
  return matcher.Match(0, 0);
}

bool HasWildcard(const std::string& part) { return part.find_first_of("*?") != std::string::npos; }
