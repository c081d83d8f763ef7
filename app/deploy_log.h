// The deployment log: an optional plain-text account of a run ("-log FILE"),
// for whoever deploys the product to many machines and must find out why one
// of them failed. Off unless asked for; a log that cannot be written changes
// nothing else. The uninstaller and its temporary copy write to the same file.
#pragma once
#include <string>
#include <vector>

// Opens the file named after "-log" (any letter case, at any position after
// the program path), made a full path against the current folder, for
// appending. Nothing when the word is missing or the file cannot be opened.
void OpenDeployLogFrom(const std::vector<std::string>& args);

// Adds one line (printf format), after the time and the process id. Nothing
// when no log is open.
void DeployLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The words that hand the open log on to another run ("-log" and the file in
// double quotes), or empty.
std::string DeployLogWords();
