#pragma once

// The program's four-number version, as "1.2.3.4".
const char* ProgramVersion();
