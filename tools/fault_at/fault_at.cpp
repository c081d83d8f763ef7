// fault_at: runs a command and, at a chosen file-system event in a folder
// tree, kills it or runs another command meanwhile. The tests use it to stop
// setup.exe (a Windows program under Wine keeps the pid of its `wine`
// command) at the moment a file is made, written, renamed or deleted.
//
//   fault_at -w DIR [-w DIR]... -e KINDS -m PATTERN [-n N] (-k | -x SHELL-COMMAND)
//            [-r REPORT] [-t SECONDS] [-v] -- COMMAND [ARG]...
//
// -w   a folder tree to watch; folders made in it while the command runs are
//      watched too, and the files already in them when the watch begins
//      count as made
// -e   the kinds of event, separated by commas: create, close_write,
//      moved_to, moved_from, delete, modify; "any" for all but modify
// -m   a pattern (fnmatch) for the file's name, or, when it holds a "/",
//      for its path below the watched folder; only files count
// -n   act at the N-th matching event (1 by default)
// -k   SIGKILL the command at the event
// -x   stop the command (SIGSTOP), run SHELL-COMMAND with /bin/sh (the event's
//      path in FAULT_AT_PATH), then let the command go on (SIGCONT)
// -r   write the report to this file as well as to standard error
// -t   kill the command when it has not ended after SECONDS
// -v   print every event seen, matching or not, to standard error
//
// Exits with the command's status (128 + the signal when a signal ended it),
// or 125 when it could not run it. The report says whether the event came:
//   fired yes|no|late     (late: only in the events read after the command ended)
//   seen N                (matching events seen, including those after the action)
//   event KIND PATH       (when fired, and how long after the start)
//   at_ms MILLISECONDS
//   action killed|ran STATUS
//   timed_out SECONDS     (when -t ended it)
//   overflowed yes        (when the kernel dropped events: the count is short)
//   status S
#include <dirent.h>
#include <fnmatch.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kOwnFailure = 125;

struct Kind {
  const char* name;
  uint32_t mask;
};
constexpr Kind kKinds[] = {
    {"create", IN_CREATE},         {"close_write", IN_CLOSE_WRITE}, {"moved_to", IN_MOVED_TO},
    {"moved_from", IN_MOVED_FROM}, {"delete", IN_DELETE},           {"modify", IN_MODIFY},
};
constexpr uint32_t kAnyMask = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
// Folders are always watched for what makes, moves and deletes folders.
constexpr uint32_t kFolderMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

const char* KindName(uint32_t mask) {
  for (const Kind& kind : kKinds)
    if (mask & kind.mask) return kind.name;
  return "other";
}

struct Options {
  std::vector<std::string> roots;
  uint32_t kinds = 0;
  std::string pattern;
  long nth = 1;
  bool kill = false;
  std::string action;
  std::string reportPath;
  long timeoutSeconds = 0;
  bool verbose = false;
  char** command = nullptr;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "fault_at: %s\n", why);
  std::fprintf(stderr,
               "usage: fault_at -w DIR [-w DIR]... -e KINDS -m PATTERN [-n N] (-k | -x SHELL-COMMAND)\n"
               "                [-r REPORT] [-t SECONDS] [-v] -- COMMAND [ARG]...\n");
  std::exit(kOwnFailure);
}

bool ParseKinds(const std::string& list, uint32_t& mask) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string word = list.substr(start, comma - start);
    bool known = false;
    if (word == "any") {
      mask |= kAnyMask;
      known = true;
    }
    for (const Kind& kind : kKinds) {
      if (word == kind.name) {
        mask |= kind.mask;
        known = true;
      }
    }
    if (!known) return false;
    start = comma + 1;
  }
  return mask != 0;
}

bool ParseCount(const char* text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= 0;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  int c;
  while ((c = getopt(argc, argv, "+w:e:m:n:kx:r:t:v")) != -1) {
    switch (c) {
      case 'w': o.roots.push_back(optarg); break;
      case 'e':
        if (!ParseKinds(optarg, o.kinds)) Usage("unknown event kind");
        break;
      case 'm': o.pattern = optarg; break;
      case 'n':
        if (!ParseCount(optarg, o.nth) || o.nth < 1) Usage("-n needs a number of 1 or more");
        break;
      case 'k': o.kill = true; break;
      case 'x': o.action = optarg; break;
      case 'r': o.reportPath = optarg; break;
      case 't':
        if (!ParseCount(optarg, o.timeoutSeconds)) Usage("-t needs a number of seconds");
        break;
      case 'v': o.verbose = true; break;
      default: Usage("unknown option");
    }
  }
  if (o.roots.empty()) Usage("no folder to watch (-w)");
  if (o.kinds == 0) Usage("no event kind (-e)");
  if (o.pattern.empty()) Usage("no pattern (-m)");
  if (o.kill == !o.action.empty()) Usage("give one action: -k or -x");
  if (optind >= argc) Usage("no command");
  o.command = argv + optind;
  return o;
}

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

volatile sig_atomic_t gChild = 0;

// A stop asked of this tool (ctest's time-out, Ctrl-C) reaches the command.
void Forward(int signal) {
  if (gChild > 0) kill(gChild, signal);
}

class Watcher {
 public:
  Watcher(const Options& options, int fd) : o_(options), fd_(fd) {}

  bool AddRoot(const std::string& root) { return AddTree(root, ""); }

  // Reads what is queued; returns false when the read failed for good.
  bool Drain(pid_t child, bool commandEnded) {
    child_ = child;
    ended_ = commandEnded;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0) return errno == EAGAIN || errno == EINTR;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        Handle(*event);
      }
    }
  }

  long seen = 0;
  std::string fired = "no";
  std::string firedKind, firedPath, actionDone;
  double startMs = 0, firedMs = 0;
  bool overflowed = false;

 private:
  struct Folder {
    std::string root;      // the watched tree it belongs to
    std::string relative;  // below the root, "" for the root itself
  };

  bool AddTree(const std::string& root, const std::string& relative) {
    const std::string path = relative.empty() ? root : root + "/" + relative;
    const int wd = inotify_add_watch(fd_, path.c_str(), kFolderMask | o_.kinds | IN_ONLYDIR);
    if (wd < 0) {
      std::fprintf(stderr, "fault_at: cannot watch %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
    folders_[wd] = Folder{root, relative};
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return true;  // gone again meanwhile
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string below = relative.empty() ? name : relative + "/" + name;
      struct stat st {};
      if (lstat((root + "/" + below).c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        subfolders.push_back(below);
      } else if (watching_ && (o_.kinds & IN_CREATE)) {
        // Made in a new folder before its watch began: it was made all the
        // same. Its own event may follow still, when it came between the
        // watch and this look: that one is not counted again.
        synthesized_.insert(below);
        Count(IN_CREATE, below, name);
      }
    }
    closedir(dir);
    for (const std::string& sub : subfolders) AddTree(root, sub);
    return true;
  }

 public:
  void StartCounting() { watching_ = true; }

 private:
  void Handle(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      overflowed = true;
      return;
    }
    const auto found = folders_.find(event.wd);
    if (found == folders_.end() || event.len == 0) return;
    const Folder& folder = found->second;
    const std::string name = event.name;
    const std::string relative = folder.relative.empty() ? name : folder.relative + "/" + name;
    if (event.mask & IN_ISDIR) {
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) AddTree(folder.root, relative);
      if (o_.verbose) std::fprintf(stderr, "fault_at: %9.3f ms %s folder %s\n", NowMs() - startMs,
                                   KindName(event.mask), relative.c_str());
      return;
    }
    if ((event.mask & IN_CREATE) && synthesized_.erase(relative) > 0) return;
    Count(event.mask, relative, name);
  }

  void Count(uint32_t mask, const std::string& relative, const std::string& name) {
    const bool kindMatches = (mask & o_.kinds) != 0;
    const std::string& subject = o_.pattern.find('/') != std::string::npos ? relative : name;
    const bool matches = kindMatches && fnmatch(o_.pattern.c_str(), subject.c_str(), FNM_PATHNAME) == 0;
    if (o_.verbose)
      std::fprintf(stderr, "fault_at: %9.3f ms %s %s%s\n", NowMs() - startMs, KindName(mask), relative.c_str(),
                   matches ? "  (matches)" : "");
    if (!matches) return;
    ++seen;
    if (seen != o_.nth || fired != "no") return;
    firedMs = NowMs() - startMs;
    firedKind = KindName(mask & o_.kinds);
    firedPath = relative;
    if (ended_) {
      fired = "late";
      return;
    }
    fired = "yes";
    if (o_.kill) {
      kill(child_, SIGKILL);
      actionDone = "killed";
    } else {
      kill(child_, SIGSTOP);
      setenv("FAULT_AT_PATH", relative.c_str(), 1);
      const int status = std::system(o_.action.c_str());
      kill(child_, SIGCONT);
      actionDone = "ran " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
  }

  const Options& o_;
  int fd_;
  bool watching_ = false;
  pid_t child_ = 0;
  bool ended_ = false;
  std::map<int, Folder> folders_;
  std::set<std::string> synthesized_;
};

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return kOwnFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);

  // The kill must land while the program is still at its event, and a folder
  // made a moment ago must be watched before files come into it: ahead of
  // every ordinary process when the machine is busy, where that is allowed.
  // It sleeps in poll() between events; what it starts runs as usual.
  sched_param realtime{};
  realtime.sched_priority = 10;
  if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &realtime) != 0 && o.verbose)
    std::fprintf(stderr, "fault_at: runs at ordinary priority (%s)\n", std::strerror(errno));

  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    std::perror("fault_at: inotify_init1");
    return kOwnFailure;
  }
  Watcher watcher(o, fd);
  // Every watch is in place before the command starts.
  for (const std::string& root : o.roots)
    if (!watcher.AddRoot(root)) return kOwnFailure;
  watcher.StartCounting();

  struct sigaction forward {};
  forward.sa_handler = Forward;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &forward, nullptr);

  watcher.startMs = NowMs();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fault_at: fork");
    return kOwnFailure;
  }
  if (child == 0) {
    execvp(o.command[0], o.command);
    std::fprintf(stderr, "fault_at: cannot run %s: %s\n", o.command[0], std::strerror(errno));
    _exit(127);
  }
  gChild = child;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (pidfd < 0) {
    std::perror("fault_at: pidfd_open");
    kill(child, SIGKILL);
    return kOwnFailure;
  }

  bool timedOut = false;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {pidfd, POLLIN, 0}};
    int wait = -1;
    if (o.timeoutSeconds > 0) {
      const double left = watcher.startMs + o.timeoutSeconds * 1e3 - NowMs();
      wait = left > 0 ? static_cast<int>(left) + 1 : 0;
    }
    const int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) {
      std::perror("fault_at: poll");
      break;
    }
    if (ready == 0 && o.timeoutSeconds > 0 && !timedOut) {
      timedOut = true;
      kill(child, SIGKILL);
    }
    if (fds[1].revents & POLLIN) break;
    if ((fds[0].revents & POLLIN) && !watcher.Drain(child, false)) {
      std::perror("fault_at: read");
      break;
    }
  }
  int waitStatus = 0;
  while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  gChild = 0;
  // What the command did last may still be queued.
  watcher.Drain(child, true);

  const int status = StatusOf(waitStatus);
  std::string report = "fired " + watcher.fired + "\nseen " + std::to_string(watcher.seen) + "\n";
  if (watcher.fired != "no") {
    char when[32];
    std::snprintf(when, sizeof when, "%.1f", watcher.firedMs);
    report += "event " + watcher.firedKind + " " + watcher.firedPath + "\nat_ms " + when + "\n";
  }
  if (!watcher.actionDone.empty()) report += "action " + watcher.actionDone + "\n";
  if (timedOut) report += "timed_out " + std::to_string(o.timeoutSeconds) + "\n";
  if (watcher.overflowed) report += "overflowed yes\n";
  report += "status " + std::to_string(status) + "\n";

  for (size_t at = 0; at < report.size();) {
    const size_t end = report.find('\n', at);
    std::fprintf(stderr, "fault_at: %s\n", report.substr(at, end - at).c_str());
    at = end + 1;
  }
  if (!o.reportPath.empty()) {
    if (FILE* file = std::fopen(o.reportPath.c_str(), "w")) {
      std::fputs(report.c_str(), file);
      std::fclose(file);
    } else {
      std::fprintf(stderr, "fault_at: cannot write %s: %s\n", o.reportPath.c_str(), std::strerror(errno));
      return kOwnFailure;
    }
  }
  return status;
}
