#include "installlog/log_format.h"

#include <cstring>

namespace {

// White space that the readers trim around the ">" of a renaming.
bool IsSpecSpace(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

constexpr char kAnnotationMark[] = " | ";
constexpr char kRenamingMark = '>';

}  // namespace

namespace {

// The rest of a line after an over-long start, its line feed included.
void SkipRestOfLine(std::FILE* file) {
  int c;
  while ((c = std::getc(file)) != EOF && c != '\n') {
  }
}

}  // namespace

bool ReadLogLine(std::FILE* file, std::string& line) {
  if (file == nullptr) return false;
  for (;;) {
    char buffer[kLogLineBuffer];
    std::size_t n = 0;
    int c = EOF;
    // One read of the buffer: at most 511 bytes, the line feed included when it fits.
    while (n < kLogLineBuffer - 1 && (c = std::getc(file)) != EOF) {
      buffer[n++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    if (n == 0) return false;
    if (n == kLogLineBuffer - 1 && buffer[n - 1] != '\n') {
      // A full buffer: the line is 511 bytes long when its end comes next,
      // longer otherwise. A longer line is no command, and neither is its
      // remainder, which a second read would take for a line of its own.
      const int next = std::getc(file);
      if (next != EOF && next != '\n') {
        SkipRestOfLine(file);
        continue;
      }
    }
    // A NUL inside the line ends it, as it ends a C string.
    std::size_t length = 0;
    while (length < n && buffer[length] != '\0') ++length;
    // Bytes of 128 and above are text, hence the unsigned comparison; the first
    // byte stays whatever it is.
    while (length > 1 && static_cast<unsigned char>(buffer[length - 1]) <= 32) --length;
    line.assign(buffer, length);
    return true;
  }
}

LogReader::LogReader(const std::string& path) : file_(std::fopen(path.c_str(), "r")) {}

LogReader::~LogReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool LogReader::NextLine(std::string& line) { return ReadLogLine(file_, line); }

void LogReader::Rewind() {
  if (file_ != nullptr) std::rewind(file_);
}

bool MatchPrefix(const std::string& line, const char* prefix, std::string& argument) {
  const std::size_t n = std::strlen(prefix);
  if (line.compare(0, n, prefix) != 0) return false;
  argument = line.substr(n);
  return true;
}

FileSpec ParseFileSpec(const std::string& argument) {
  FileSpec parsed;
  const std::size_t mark = argument.find(kRenamingMark);
  if (mark == std::string::npos) {
    parsed.Source = argument;
    return parsed;
  }
  parsed.IsRenaming = true;
  std::size_t end = mark;
  while (end > 0 && IsSpecSpace(argument[end - 1])) --end;
  parsed.Source = argument.substr(0, end);
  std::size_t begin = mark + 1;
  while (begin < argument.size() && IsSpecSpace(argument[begin])) ++begin;
  parsed.Destination = argument.substr(begin);
  return parsed;
}

std::string StripAnnotation(const std::string& argument) {
  return argument.substr(0, argument.find(kAnnotationMark));
}

std::string DeletionPattern(const std::string& argument) {
  FileSpec parsed = ParseFileSpec(StripAnnotation(argument));
  return parsed.IsRenaming ? parsed.Destination : parsed.Source;
}

void AppendLogText(std::string& text, const std::string& line) {
  text += line;
  text += "\r\n";
}

void AppendLogLine(const std::string& logPath, const std::string& line) {
  std::FILE* file = std::fopen(logPath.c_str(), "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}
