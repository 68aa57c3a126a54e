#include "packets/packet_model.h"

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/publisher.h"
#include "memtable/memory_table.h"
#include "packets/packet.h"
#include "packets/packet_journal.h"
#include "packets/packet_list.h"
#include "packets/packet_run_texts.h"
#include "packets/packet_texts.h"
#include "tables/param_set.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Records a load puts in at a time: the main thread paints and answers between them.
constexpr int kSliceRecords = 200;

// The records [from, end) of a packet's "ParamSet". DoLoad gives every record a new GUID; the
// file's own come back, each at most once in a packet (`seen`), since the run journal names
// records by them.
void PutRecords(TPacket& packet, const TJson& set, int from, int end, QSet<QString>& seen) {
    TJson slice = {{"ParamSet", TJson::array()}};
    for (int i = from; i < end; ++i) slice["ParamSet"].push_back(set[static_cast<size_t>(i)]);
    TBaseParamSet& records = packet.Records();
    int row = records.RecordCount();
    records.DoLoad(slice, false);
    TMemField* field = records.FindField(QStringLiteral("GUID"));
    if (!field) return;
    for (const TJson& record : slice["ParamSet"]) {
        if (!record.is_object()) continue;  // DoLoad passes these over too
        if (row >= records.RecordCount()) break;
        records.SetRecNo(++row);
        const QString guid = JsonString(record, "GUID").trimmed();
        if (!guid.isEmpty() && guid.size() <= field->Length() && !seen.contains(guid)) field->SetAsString(guid);
        seen.insert(field->AsString());
    }
}

// The file's elements as the packets hold them now: a packet's records taken as values, made into
// its element later, on any thread; the element of a packet that can not hold records as read.
struct TElementTaken {
    QString Name;
    std::shared_ptr<const TBaseParamSet::TSavedValues> Records;
    TJson Unread;
};

std::vector<TElementTaken> TakeContent(const TPacketList& packets, const TJson& unread) {
    std::vector<TElementTaken> taken;
    for (int i = 0; i < packets.Count(); ++i) {
        const TPacket* packet = packets.At(i);
        if (!packet) throw Exception(QStringLiteral("packet not assigned"));
        const auto kept = unread.find(ToStd(packet->TableName()));
        if (kept != unread.end() && !packet->Records().Fields()->Declared()) {
            taken.push_back({QString(), nullptr, *kept});
            continue;
        }
        // As PacketElement writes it.
        if (packet->TableName().isEmpty()) throw Exception(QStringLiteral("no name of ParamSet"));
        taken.push_back({packet->TableName(), packet->Records().TakeSavedValues(), TJson()});
    }
    return taken;
}

TJson ContentJson(const std::vector<TElementTaken>& taken) {
    TJson elements = TJson::array();
    for (const TElementTaken& element : taken) {
        if (!element.Records) {
            elements.push_back(element.Unread);
            continue;
        }
        TJson made = TJson::object();
        made["Name"] = ToStd(element.Name);
        TBaseParamSet::DoSave(*element.Records, made);
        elements.push_back(std::move(made));
    }
    TJson json = TJson::object();
    json["DialogParams"] = std::move(elements);
    return json;
}

// The saves of models gone, by file. A model's end does not wait for its file to be written; the
// next model on the file waits before it reads it, and the program before it ends.
class TSavesOfGone {
public:
    static TSavesOfGone& Instance() {
        static TSavesOfGone saves;
        return saves;
    }
    ~TSavesOfGone() { WaitFor(nullptr); }

    void Add(const QString& fileName, std::unique_ptr<TFileWorker> worker, std::shared_ptr<std::atomic<bool>> failed) {
        const std::lock_guard lock(mutex_);
        saves_.push_back({fileName, std::move(worker), std::move(failed)});
    }
    // Those of the file, or all when there is none; false when one failed.
    bool WaitFor(const QString* fileName) {
        std::vector<TSave> waited;
        {
            const std::lock_guard lock(mutex_);
            auto kept = saves_.begin();
            for (auto& save : saves_) {
                if (!fileName || save.FileName == *fileName)
                    waited.push_back(std::move(save));
                else
                    *kept++ = std::move(save);
            }
            saves_.erase(kept, saves_.end());
        }
        bool ok = true;
        for (TSave& save : waited) {
            save.Worker->Wait();
            if (save.Failed->exchange(false)) ok = false;
        }
        return ok;
    }

private:
    struct TSave {
        QString FileName;
        std::unique_ptr<TFileWorker> Worker;
        std::shared_ptr<std::atomic<bool>> Failed;
    };
    std::mutex mutex_;
    std::vector<TSave> saves_;
};

}  // namespace

TPacketModel::TPacketModel(QString fileName)
    : ownFileName_(std::move(fileName)), unread_(std::make_unique<TJson>(TJson::object())),
      publisher_(std::make_unique<TDPublisher>()), packets_(std::make_unique<TPacketList>(publisher_.get())) {
    packets_->Model = this;
}

TPacketModel::~TPacketModel() {
    if (!SaveInBackgroundWhenDestroyed) {
        if (SaveWhenDestroyed && packets_->Count() > 0) Save();
        WaitForSave();
        return;
    }
    if (SaveWhenDestroyed && !loading_ && packets_->Count() > 0) SaveInBackground();
    if (saver_) TSavesOfGone::Instance().Add(FileName(), std::move(saver_), saveFailed_);
}

bool TPacketModel::WaitForSavesOfGone() { return TSavesOfGone::Instance().WaitFor(nullptr); }

void TPacketModel::InitFileNames() {
    SetFileNames(!ownFileName_.isEmpty()
                     ? ownFileName_
                     : AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("packet.json")));
}

QString TPacketModel::RunJournalFileName() const {
    return FileName().isEmpty() ? QString() : FileName() + QStringLiteral(".journal");
}

TPacket* TPacketModel::PacketOfKind(int kind) const { return packets_->FindByKind(kind); }

bool TPacketModel::Init() {
    packets_->CreatePackets();
    InitFileNames();
    const bool loaded = Load();
    ReplayRunJournal();
    publisher_->Notify(evPacketChanged, 0);
    return loaded;
}

// What a load takes from the file, read on any thread, and how far it has put its records.
struct TPacketModel::TLoading {
    std::atomic<bool> Read{false};
    bool Exists = false;
    bool Parsed = false;
    TJson Json;
    size_t Element = 0;   // of "DialogParams"
    int Record = 0;       // of the element's "ParamSet"
    QSet<QString> Guids;  // of the element's packet

    void ReadFile(const QString& fileName) {
        Exists = !fileName.isEmpty() && QFile::exists(fileName);
        Parsed = Exists && LoadJson(fileName, Json) && Json.is_object() && Json.contains("DialogParams") &&
                 Json["DialogParams"].is_array();
        Read = true;
    }
};

bool TPacketModel::Load() {
    auto loading = std::make_shared<TLoading>();
    if (!BeginLoad(*loading)) return true;
    loading->ReadFile(FileName());
    return PutLoaded(*loading, -1);
}

void TPacketModel::StartLoad() {
    packets_->CreatePackets();
    InitFileNames();
    auto loading = std::make_shared<TLoading>();
    if (!BeginLoad(*loading)) {
        FinishLoad();
        return;
    }
    loading_ = loading;
    if (!saver_) saver_ = std::make_unique<TFileWorker>();
    saver_->Start([loading, fileName = FileName()] { loading->ReadFile(fileName); });
}

bool TPacketModel::LoadStep(int budgetMs) {
    if (!loading_) return true;
    if (!loading_->Read) return false;
    saver_->Wait();
    bool done = false;
    PutLoaded(*loading_, budgetMs, &done);
    if (!done) {
        publisher_->Notify(evPacketChanged, 0);
        return false;
    }
    loading_.reset();
    FinishLoad();
    return true;
}

void TPacketModel::FinishLoad() {
    ReplayRunJournal();
    publisher_->Notify(evPacketChanged, 0);
}

bool TPacketModel::BeginLoad(TLoading& loading) {
    *unread_ = TJson::object();
    // A model that went a moment ago may still be writing the file.
    if (!FileName().isEmpty()) TSavesOfGone::Instance().WaitFor(&FileName());
    WaitForSave();
    for (int i = 0; i < packets_->Count(); ++i) {
        packets_->At(i)->Selection.Clear();
        packets_->At(i)->CurrentIndex = -1;
    }
    loading.Exists = !FileName().isEmpty() && QFile::exists(FileName());
    if (!loading.Exists) return false;
    SetState(psLoading);
    return true;
}

bool TPacketModel::PutLoaded(TLoading& loading, int budgetMs, bool* done) {
    if (done) *done = true;
    if (!loading.Exists) return true;
    if (!loading.Parsed) {
        SetState(psLoaded);
        LogError(QStringLiteral("TPacketModel.Load error"), Exception(PacketTexts::ErrorReading(FileName())));
        try {
            const QString keptAs = MoveAside(FileName(), QStringLiteral("PacketModel: the packets could not be read."));
            ShowError(PacketTexts::ModelDamaged(FileName(), keptAs));
        } catch (const std::exception& e) {
            LogError(QStringLiteral("TPacketModel.Load error"), e);
            keepFile_ = true;
            ShowError(PacketTexts::ErrorReading(FileName()));
        }
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    const TJson& elements = loading.Json["DialogParams"];
    for (; loading.Element < elements.size(); ++loading.Element, loading.Record = 0, loading.Guids.clear()) {
        const TJson& element = elements[loading.Element];
        if (!element.is_object()) continue;
        TPacket* packet = packets_->FindByTableName(JsonString(element, "Name"));
        if (!packet) continue;
        if (!packet->Records().Fields()->Declared()) {
            (*unread_)[ToStd(packet->TableName())] = element;
            continue;
        }
        if (loading.Record == 0) packet->Records().Clear();
        const auto set = element.find("ParamSet");
        if (set == element.end() || !set->is_array()) continue;
        while (loading.Record < static_cast<int>(set->size())) {
            if (budgetMs >= 0 && clock.elapsed() >= budgetMs) {
                if (done) *done = false;
                return true;
            }
            const int end = std::min(static_cast<int>(set->size()), loading.Record + kSliceRecords);
            PutRecords(*packet, *set, loading.Record, end, loading.Guids);
            loading.Record = end;
        }
    }
    SetState(psLoaded);
    return true;
}

bool TPacketModel::Save() {
    WaitForSave();
    return Guarded(QStringLiteral("TPacketModel.Save error"), [&] {
        if (keepFile_ || loading_) return false;
        if (FileName().isEmpty()) InitFileNames();
        return SaveJson(ContentJson(TakeContent(*packets_, *unread_)), FileName());
    });
}

void TPacketModel::SaveInBackground(const QString& doneWith) {
    WaitForSave();
    auto taken = std::make_shared<std::vector<TElementTaken>>();
    const bool made = Guarded(QStringLiteral("TPacketModel.Save error"), [&] {
        if (keepFile_ || loading_) return false;
        if (FileName().isEmpty()) InitFileNames();
        *taken = TakeContent(*packets_, *unread_);
        return true;
    });
    if (!made) return;
    if (!saver_) saver_ = std::make_unique<TFileWorker>();
    *saveFailed_ = false;
    // Only the values are taken here; the JSON is made, dumped and written by the worker, while
    // the packets may change.
    // Nothing of the model is touched there: the worker may outlive it.
    saver_->Start([before = BeforeBackgroundWrite, failed = saveFailed_, taken, fileName = FileName(), doneWith] {
        if (before) before();
        const bool saved =
            Guarded(QStringLiteral("TPacketModel.Save error"), [&] { return SaveJson(ContentJson(*taken), fileName); });
        if (saved && !doneWith.isEmpty()) QFile::remove(doneWith);
        *failed = !saved;
    });
}

bool TPacketModel::WaitForSave() {
    if (!saver_) return true;
    saver_->Wait();
    return !saveFailed_->exchange(false);
}

void TPacketModel::ReplayRunJournal() {
    const QString name = RunJournalFileName();
    if (name.isEmpty() || !QFile::exists(name)) return;
    std::vector<TRunJournalEntry> entries;
    try {
        entries = TPacketJournal::Read(name);
    } catch (const std::exception& e) {
        // Kept as it is: what it says may still be read by hand.
        LogError(QStringLiteral("TPacketModel.ReplayRunJournal error"), e);
        return;
    }
    int unknown = 0;
    for (const TRunJournalEntry& entry : entries) {
        if (!entry.Done) ++unknown;
        TPacket* packet = PacketOfKind(entry.Kind);
        const int row = packet ? packet->FindRecord(entry.Guid) : -1;
        if (row < 0) continue;
        if (!entry.Done) {
            packet->SetStatus(row, psUnknown);
            packet->SetResultText(row, PacketRunTexts::OutcomeUnknown(PacketRunTexts::RunCutOffReason()));
        } else if (entry.Deleted) {
            packet->Records().SetRecNo(row + 1);
            packet->Records().Delete();
            packet->Selection.Remove(entry.Guid);
        } else {
            packet->SetStatus(row, entry.Status);
            packet->SetResultText(row, entry.Text);
        }
    }
    Log(Format(QStringLiteral("PacketModel: a cut-off run's journal was replayed: %d lines, %d without an answer."),
               {static_cast<int>(entries.size()), unknown}),
        unknown > 0 ? llWarning : llInfo);
    // The journal goes only once the file holds what it said.
    if (Save()) TPacketJournal(name).Remove();
    if (unknown > 0) ShowWarning(PacketRunTexts::RunCutOff(unknown));
}
