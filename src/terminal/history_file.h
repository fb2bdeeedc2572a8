// The history of answers on this machine: the file QUILLORY_HISTORY names,
// or the default one when it exists. Nothing is opened unless one of them
// enables it, and the file only at the first row.
#pragma once

#include <optional>
#include <string>

namespace terminal {

// $XDG_STATE_HOME/quillory/history.tsv, or under ~/.local/state when the
// variable is unset (or not an absolute path).
std::string DefaultHistoryPath();

// The history's path when one is enabled: QUILLORY_HISTORY, or the default
// file when it exists.
std::optional<std::string> EnabledHistory();

// Installs the history when one is enabled; otherwise nothing happens.
void StartHistory();

// The one standard-error line about rows that could not be written, once the
// program has ended; nothing when every row went in.
void ReportHistory();

}  // namespace terminal
