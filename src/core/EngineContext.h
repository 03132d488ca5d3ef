// What every long engine operation reads from the program around it: the settings record
// (read at the moment a value is needed), the message texts (maybe translated), and the
// event pump of the user interface.
#pragma once

#include "EventPump.h"
#include "MessageTexts.h"
#include "settings/SettingsRecord.h"

namespace zefrin {

struct EngineContext
{
    const SettingsRecord& Settings;
    const MessageTexts& Texts;
    EventPump& Pump;
    // New output files are synced as well, not only those that replace a file (--sync).
    bool SyncNewFiles = false;
    // An opening decodes the last frames to judge the ending; a command that reads neither
    // the ending nor those frames' levels leaves that out.
    bool JudgeEnding = true;
};

} // namespace zefrin
