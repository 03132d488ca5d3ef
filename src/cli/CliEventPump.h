// The event pump of the command-line tool. There is no event queue to serve; progress of the
// long loops is drawn as one line on the terminal, and nothing at all is written when the
// error stream is a file or a pipe, so that scripts see only the real messages there.
#pragma once

#include "core/EventPump.h"

#include <ostream>
#include <string>

namespace zefrin {

class CliEventPump final : public EventPump
{
  public:
    // `enabled` is decided by the caller (stderr is a terminal): the pump cannot tell that
    // from an ostream.
    CliEventPump(std::ostream& err, bool enabled)
        : m_err(err)
        , m_enabled(enabled)
    {
    }
    ~CliEventPump() override { Finish(); }
    CliEventPump(const CliEventPump&) = delete;
    CliEventPump& operator=(const CliEventPump&) = delete;

    // Raises Interrupted once a signal asked the program to end (Interruption.h).
    void ProcessMessages() override;
    void ProgressChanged(int position) override;
    // Names what the next loops do ("Reading", "Writing"), and that the task has `parts`
    // loops (the tracks of a split): the line runs once from 0 to 100 % over all of them and
    // never goes back, also when a loop reports its start again.
    void StartTask(const std::string& label, int parts = 1);
    // Erases the progress line, so that the next message starts on a clean line.
    void Finish();

    // The bar's range, as in the window.
    static constexpr int BarEnd = 62;

  private:
    std::ostream& m_err;
    bool m_enabled;
    bool m_lineShown = false;
    std::string m_label;
    int m_parts = 1;
    int m_part = 0;
    int m_lastPosition = 0; // of the current loop
    int m_percent = -1;     // shown
};

// True when standard error is a terminal.
bool StandardErrorIsTerminal();

} // namespace zefrin
