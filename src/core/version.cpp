/*
 * Returns the version text defined as RAVO_VERSION_TEXT in the configuration header.
 */
#include "core/version.h"

#include "ravo_version_config.h"

const char* ProgramVersion() { return RAVO_VERSION_TEXT; }
