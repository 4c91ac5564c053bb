// A data source for the scan page's tests that holds its scan where a test wants it: open
// reports 1 and 10 and then waits until the test lets it go on; it then reports 50 and gives
// a few categories a few items: two conversations, two notes, two camera-roll photos, and the
// files of the apps "Zeta" (one photo) and "Alpha" (two photos, one video). It tells the test
// which report it is in. Asked to, it also gives the later categories a few records each:
// voicemails, reminders, events, voice memos, Safari's bookmarks and history, and app documents,
// one of each deleted where the category has a deleted mark.
#pragma once

#include "store/RecoveryParse.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lumidex::app::testing {

struct ScriptControl
{
    std::mutex lock;
    std::condition_variable changed;
    bool goOn = false;
    std::atomic<int> reportEntered {0}; // the value of the report the worker is in, or was last
    std::atomic<bool> reportReturned {false};
    std::atomic<std::int32_t> openResult {0}; // what open answers after its reports
    bool laterCategories = false;             // set before the scan starts

    void letGoOn();
};

std::unique_ptr<IPhoneRecoveryParse> makeScriptedSource(std::shared_ptr<ScriptControl> control);

} // namespace lumidex::app::testing
