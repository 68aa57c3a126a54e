/*
 * Counts open transaction-log viewers, never below zero, and runs the registered hook each time
 * the count rises from zero to one.
 */
#include "tables/translog_viewers.h"

#include <utility>

namespace {

int count = 0;

std::function<void()>& FirstAdded() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

namespace TransLogViewers {

int Count() { return count; }

void Add() {
    if (++count == 1 && FirstAdded()) FirstAdded()();
}

void Remove() {
    if (count > 0) --count;
}

void SetFirstAdded(std::function<void()> hook) { FirstAdded() = std::move(hook); }

}  // namespace TransLogViewers
