/*
 * Base for objects kept in JSON files. Init names the files and loads them. Changed saves unless
 * the object is loading, being destroyed or inside an update. The static helpers read whole files
 * and write them atomically. TPersistedChild passes its changes to its owner, or to OnChange when
 * it has none.
 */
#include "core/persisted.h"

#include "core/atomic_file.h"
#include "core/json.h"

#include <QFile>

QString JsonString(const TJson& object, const char* name, const QString& defaultValue) {
    // The default comes back when the value is not an object, the member is missing or it has
    // another type; JsonBool does the same.
    if (!object.is_object()) return defaultValue;
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? FromStd(it->get<std::string>()) : defaultValue;
}

bool JsonBool(const TJson& object, const char* name, bool defaultValue) {
    if (!object.is_object()) return defaultValue;
    auto it = object.find(name);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : defaultValue;
}

TPersistedObject::~TPersistedObject() { state_ = psDestroying; }

void TPersistedObject::Changed() {
    // Nested BeginUpdate calls hold the save back until the last EndUpdate.
    if (state_ == psLoading || state_ == psDestroying || updateCount_ > 0) return;
    Save();
}

bool TPersistedObject::Init() {
    InitFileNames();
    return Load();
}

bool TPersistedObject::Delete() {
    InitFileNames();
    return !fileName_.isEmpty() && QFile::exists(fileName_) && QFile::remove(fileName_);
}

void TPersistedObject::EndUpdate() {
    // The count never drops below zero, and Changed runs on every EndUpdate, so only the call that
    // leaves the count at zero saves.
    if (updateCount_ > 0) --updateCount_;
    Changed();
}

bool TPersistedObject::LoadJson(const QString& fileName, TJson& json) {
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = file.readAll();
    TJson parsed = TJson::parse(text.constBegin(), text.constEnd(), nullptr, false);
    // Parsing does not throw; on bad text, json is left as it was.
    if (parsed.is_discarded()) return false;
    json = std::move(parsed);
    return true;
}

bool TPersistedObject::SaveJson(const TJson& json, const QString& fileName, bool indent) {
    if (fileName.isEmpty() || json.is_null()) return false;
    std::string text = json.dump(indent ? 2 : -1);
    text += '\n';
    WriteFileAtomic(fileName, QByteArray::fromStdString(text));
    return true;
}

bool TPersistedObject::InsertText(const QString& text, int position) const {
    if (text.isEmpty() || fileName_.isEmpty() || position < 1) return false;
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray old = file.readAll();
    file.close();
    // Drop the line break that ends every saved file.
    if (old.endsWith("\r\n"))
        old.chop(2);
    else if (old.endsWith('\n'))
        old.chop(1);
    // Example: file "abc\n", text "X", position 2 gives "aXbc" with no final line break; a
    // position past the end appends.
    const qsizetype head = std::min<qsizetype>(position - 1, old.size());
    QByteArray out = old.left(head);
    out += text.toUtf8();
    out += old.mid(head);
    WriteFileAtomic(fileName_, out);
    return true;
}

void TPersistedChild::Changed() {
    if (owner_)
        owner_->Changed();
    else if (OnChange)
        OnChange();
}

bool TPersistedChild::LoadJson(const TJson&) { return false; }

TJson TPersistedChild::SaveJson() const { return TJson(); }
