/*
 * Gives packet tests a folder for files under the test's home, and helpers that fill and read
 * packets by hand. AddRecord and Cell both go through the packet's Records() cursor, so each one
 * leaves the current record moved.
 */
#include "packet_fixture.h"

#include "memtable/memory_table.h"
#include "tables/param_set.h"

#include <QDir>

void TPacketsTest::SetUp() {
    TTablesTest::SetUp();
    // An empty name makes FilePath return the folder path itself, so this creates the files folder
    // before any WriteFile.
    QDir().mkpath(FilePath(QString()));
}

QString TPacketsTest::FilePath(const QString& name) const { return home.Path() + QStringLiteral("/files/") + name; }

QString TPacketsTest::WriteFile(const QString& name, const QByteArray& bytes) const {
    const QString path = FilePath(name);
    WriteFileBytes(path, bytes);
    return path;
}

QString TPacketsTest::Errors() const {
    QStringList texts;
    for (const auto& m : messages.Messages)
        if (m.Kind == TMessageKind::Error) texts << m.Text;
    return texts.join(QLatin1Char('\n'));
}

void AddRecord(TPacket& packet, std::initializer_list<std::pair<const char*, QVariant>> values) {
    TBaseParamSet& records = packet.Records();
    records.Append();
    for (const auto& [name, value] : values) {
        TMemField* field = records.FindField(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        // A CHAR field takes only the first character of the text given.
        if (field->DataType() == mftChar)
            field->SetAsChar(value.toString().at(0));
        else
            field->SetAsVariant(value);
    }
    records.SetAsString(QStringLiteral("GUID"), TBaseParamSet::NewGuid());
}

QString Cell(const TPacket& packet, int row, const char* field) {
    // SetRecNo counts from 1, so row 0 is record 1.
    packet.Records().SetRecNo(row + 1);
    return packet.Records().DisplayText(QString::fromLatin1(field));
}
