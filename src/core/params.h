#pragma once

// The last values of the transaction dialogs ("params.json").

#include "core/collection.h"
#include "core/persisted.h"

#include <QByteArray>

// One dialog's saved values, kept as the JSON object it was read from.
class TDialogParam : public TDCollectionItem {
public:
    QString Name() const override { return name_; }
    void SetName(const QString& value) override {
        name_ = value;
        KeyChanged();
    }
    // The element's JSON text, "Name" included.
    QByteArray Json;

private:
    QString name_;
};

class TDialogParams : public TDTypedCollection<TDialogParam> {
public:
    // The entry named by the element's "Name" (created when missing) reads the element.
    void LoadElement(const TJson& element);
    TJson SaveElements() const;
};

class TParams : public TPersistedObject {
public:
    TParams();
    ~TParams() override;
    bool ActionExecute(TDAction* action) override;

    void InitFileNames() override;
    bool Load() override;
    bool Save() override;

    // The collection stored here; the main model hands its own in.
    TDialogParams* DialogParams() const { return params_; }
    void SetDialogParams(TDialogParams* params) { params_ = params ? params : own_.get(); }

private:
    std::unique_ptr<TDialogParams> own_;
    TDialogParams* params_;
};

extern TParams* Params;
