/*
 * Checks only that a TMemTable can be constructed and destroyed.
 */
#include "data/memory_table.h"
#include <gtest/gtest.h>
TEST(MemTable, Smoke) { TMemTable t; }
