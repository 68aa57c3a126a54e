#pragma once

// The last values of the transaction dialogs ("params.json").

#include "core/collection.h"
#include "core/json_fwd.h"
#include "core/persisted.h"

#include <QByteArray>

#include <memory>

// The live values of one dialog kind, attached to its entry by a higher layer.
class IDialogParamSet {
public:
    virtual ~IDialogParamSet();
    // The members written after "Name".
    virtual TJson Save() const = 0;
    // Reads an element of the file.
    virtual void Load(const TJson& element) = 0;
};

// One dialog's saved values, kept as the JSON object it was read from; once a holder is
// attached, the holder's values are what is saved.
class TDialogParam : public TDCollectionItem {
public:
    TDialogParam();
    ~TDialogParam() override;
    QString Name() const override { return name_; }
    void SetName(const QString& value) override {
        name_ = value;
        KeyChanged();
    }
    // The element's JSON text, "Name" included.
    QByteArray Json;
    IDialogParamSet* Holder() const { return holder_.get(); }
    void SetHolder(std::unique_ptr<IDialogParamSet> holder);

private:
    QString name_;
    std::unique_ptr<IDialogParamSet> holder_;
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
