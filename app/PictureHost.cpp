#include "PictureHost.h"

#include "AwayFromGui.h"

namespace {

// A click's work rarely takes this long; the cursor does not flicker for the others.
constexpr int kWaitCursorAfterMs = 150;

} // namespace

TAwayFromGuiWait TPictureHost::SelectionWorkWait() noexcept
{
    return TAwayFromGuiWait{true, kWaitCursorAfterMs};
}

void TPictureHost::RunSelectionWork(const std::function<void()> &work)
{
    runAwayFromGui(
        [&work] {
            work();
            return true;
        },
        SelectionWorkWait());
}
