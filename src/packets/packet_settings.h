#pragma once

// The execution options of packet runs, kept between sessions in "packetsettings.json" in the
// user's roaming folder.

#include "core/persisted.h"

#include <memory>

class TDPublisher;
struct TInputProcessInfo;

class TPacketSettings : public TPersistedObject {
public:
    TPacketSettings();
    ~TPacketSettings() override;

    void InitFileNames() override;
    // Every option off.
    bool SetDefaults() override;
    // A missing file gets the defaults, saved; a file that is not JSON or lacks "PacketSettings"
    // leaves the defaults and tells the user.
    bool Load() override;
    bool Save() override;

    bool DeleteAfterSuccess = false;
    bool ExecuteAgainSuccess = false;
    bool ValidateParameters = false;
    bool RequireEntryConfirm = false;
    bool ShowSuccessExecResults = false;
    bool CloseDialogAfterExec = false;

    // The options of a run as these settings give them, and back.
    void ToOptions(TInputProcessInfo& options) const;
    void FromOptions(const TInputProcessInfo& options);

    TDPublisher& Publisher() const { return *publisher_; }

private:
    std::unique_ptr<TDPublisher> publisher_;
};
