// What the options dialog asks of the main window: the program's one settings record, and the
// work of Apply that reaches beyond the dialog.
#pragma once

#include "settings/SettingsRecord.h"

namespace zefrin {

class OptionsHost
{
  public:
    virtual ~OptionsHost() = default;

    // The settings record in force (the one the editing session works with).
    virtual const SettingsRecord& Settings() const = 0;
    // Apply after the dialog collected its controls: the record replaces the one in force and
    // is written to the per-user store; then the display options, the reading again of an
    // open file when the session finds it needed, the disk-space figures and the window
    // colours follow. Errors are shown by the host. False when the record could not be put in
    // force now (a long operation runs): nothing was applied, and the dialog keeps the edits
    // pending.
    virtual bool ApplySettings(const SettingsRecord& record) = 0;
    // The language dialog, modal.
    virtual void ShowLanguageDialog() = 0;
};

} // namespace zefrin
