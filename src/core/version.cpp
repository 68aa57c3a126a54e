#include "core/version.h"

const char* ProgramVersion() {
    return RAVO_VERSION_TEXT;
}
