#pragma once

// The windows that show the transaction log. The log writes its entries into the cache only while
// one is open (nothing else reads them there); the first one opened has it write those it held
// back. Main thread only.

#include <functional>

namespace TransLogViewers {

int Count();
void Add();
void Remove();
// Called when the first viewer comes; the log sets it.
void SetFirstAdded(std::function<void()> hook);

}  // namespace TransLogViewers
