#pragma once

// State kept in a JSON file: loaded on Init, saved whenever it changes
// (unless loading or inside an update), deletable.

#include "core/dobject.h"
#include "core/json_fwd.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TPersistedChild;

class TPersistedObject : public TDObject {
public:
    enum TState : uint8_t { psIdle = 0, psLoading = 1, psLoaded = 2, psDestroying = 3 };

    TPersistedObject() = default;
    ~TPersistedObject() override;

    virtual void InitFileNames() = 0;
    virtual bool SetDefaults() { return false; }
    // Saves, unless loading, being destroyed or inside an update.
    virtual void Changed();
    virtual bool Init();
    // True when the file existed and was deleted.
    virtual bool Delete();
    virtual bool Load() = 0;
    virtual bool Save() = 0;
    virtual bool Apply() { return false; }
    virtual void BeginUpdate() { ++updateCount_; }
    virtual void EndUpdate();

    const QString& FileName() const { return fileName_; }
    const QString& DefaultFileName() const { return defaultFileName_; }
    uint8_t State() const { return state_; }
    int32_t UpdateCount() const { return updateCount_; }

    // The file's JSON object; false when the file is missing or its text is not JSON.
    static bool LoadJson(const QString& fileName, TJson& json);
    // Writes the JSON (indented when asked) and a final line break, atomically. False without a file name.
    static bool SaveJson(const TJson& json, const QString& fileName, bool indent = true);
    // Puts the text at a 1-based byte position of the file, dropping the file's final line break.
    bool InsertText(const QString& text, int position) const;

    template <class C>
    std::unique_ptr<C> CreateChild() {
        auto child = std::make_unique<C>();
        child->SetOwner(this);
        return child;
    }

protected:
    void SetFileNames(const QString& fileName, const QString& defaultFileName = QString()) {
        fileName_ = fileName;
        defaultFileName_ = defaultFileName;
    }
    void SetState(uint8_t state) { state_ = state; }

private:
    QString fileName_;
    QString defaultFileName_;
    int32_t updateCount_ = 0;
    uint8_t state_ = psIdle;
};

// A part of a persisted object with its own JSON sub-object.
class TPersistedChild {
public:
    TPersistedChild() = default;
    virtual ~TPersistedChild() = default;
    TPersistedChild(const TPersistedChild&) = delete;
    TPersistedChild& operator=(const TPersistedChild&) = delete;

    TPersistedObject* Owner() const { return owner_; }
    void SetOwner(TPersistedObject* owner) { owner_ = owner; }
    // Called on change when there is no owner.
    std::function<void()> OnChange;

    virtual bool SetDefaults() { return true; }
    virtual void Changed();
    virtual bool LoadJson(const TJson& json);
    // The child as a JSON object; null in the base.
    virtual TJson SaveJson() const;

private:
    TPersistedObject* owner_ = nullptr;
};
