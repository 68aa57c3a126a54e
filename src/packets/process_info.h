#pragma once

// What a run of a packet is told to do, and how far it got.

#include <cstdint>

// The run's options as the execution dialog sets them.
struct TInputProcessInfo {
    bool ExecuteAgain = false;    // send again the records already entered
    bool DeleteExecuted = false;  // drop a record once it was entered
    bool ValidateParams = false;  // kept for the settings file; no effect on a run
    bool AskConfirmation = false;
    bool ShowSuccess = false;  // show the server's answer to an entered record
    bool CloseDone = false;    // close the execution dialog when the run is over
    bool BatchMode = false;    // kept for the settings file; no effect on a run
};

// The progress of the last run; it describes that run until the next one is prepared.
struct TOutputProcessInfo {
    bool Running = false;
    int32_t Total = 0;
    int32_t Position = 0;  // 1-based number of the last record answered
    int32_t Processed = 0;
    int32_t ToRun = 0;
    int32_t Succeeded = 0;
    int32_t Failed = 0;
};
