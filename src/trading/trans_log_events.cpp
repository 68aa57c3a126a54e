/*
 * Gives the one shared TTransLogEvents object, made on first use.
 */
#include "trading/trans_log_events.h"

TTransLogEvents& TTransLogEvents::Instance() {
    static TTransLogEvents events;
    return events;
}
