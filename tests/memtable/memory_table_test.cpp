/*
 * Exercises an in-memory table: fields declared from text lines, typed reads and writes on the
 * current record, display texts, navigation and deletion, key indexes with Locate, and sorting in
 * place. A table must be declared with BeginDeclare, field additions and EndDeclare before any
 * record is used; redeclaring drops the records, while adding a field after the end keeps them.
 * Field accessors act on the record selected by RecNo, and a key index has its own found record
 * and follows deletions and sorts. Helpers build tables from declaration text and capture
 * exception messages for exact comparison.
 */
#include "memtable/memory_table.h"
#include "core/exception.h"
#include "memtable/date_time_text.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>

namespace {

// The message of the exception the call raises; empty when it raises none.
QString ErrorOf(const std::function<void()>& call) {
    // Only Exception is caught, so any other exception still escapes and fails the test.
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// All declarations go inside one BeginDeclare/EndDeclare bracket, so the returned table accepts
// records at once.
std::unique_ptr<TMemTable> MakeTable(const QString& declarations) {
    auto table = ObjectFactory().CreateObject<TMemTable>();
    table->Fields()->BeginDeclare();
    table->Fields()->AddFieldDecls(declarations);
    table->Fields()->EndDeclare();
    return table;
}

// A field of every type.
const QString AllTypes = QStringLiteral(
    "B BYTE\nW WORD\nC CARDINAL\nSI SHORTINT\nSM SMALLINT\nI INTEGER\nI64 INT64\nSG SINGLE\n"
    "D DOUBLE\nDT DATETIME\nCH CHAR\nS STRING(5)\nT TEXT\nBO BOOLEAN");

// Appends one record per value of an INTEGER field named V; std::nullopt makes it NULL.
std::unique_ptr<TMemTable> IntegerTable(const std::vector<std::optional<int>>& values) {
    auto table = MakeTable(QStringLiteral("V INTEGER\nTAG STRING(10)"));
    int n = 0;
    for (const auto& v : values) {
        // Append makes the new record current, so the writes below go to it. TAG numbers the
        // records 0, 1, 2 in input order, letting a test follow a record after sorting.
        table->Append();
        if (v)
            table->SetAsInteger(QStringLiteral("V"), *v);
        else
            table->SetNull(QStringLiteral("V"), true);
        table->SetAsString(QStringLiteral("TAG"), QString::number(n++));
    }
    return table;
}

// Visits records 1 to RecordCount and leaves the table on the last one. NULL values show as the
// word null so they stand apart from empty text.
QStringList Column(TMemTable& table, const QString& name) {
    QStringList out;
    for (int i = 1; i <= table.RecordCount(); ++i) {
        table.SetRecNo(i);
        out << (table.IsNull(name) ? QStringLiteral("null") : table.DisplayText(name));
    }
    return out;
}

QDateTime Moment(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Messages the table raises, compared exactly by the tests below.
const QString NotDeclared = QStringLiteral("Table's fields was not declared.");
const QString NoRecord = QStringLiteral("There is not selected record.");
const QString NotValid = QStringLiteral("Cannot append field. Field's declaration string is not valid.");

}  // namespace

// ---- declaration ----

TEST(MemTableDeclare, DeclarationLines) {
    // A line is a name and a type with an optional length in parentheses. Names are trimmed and
    // uppercased, while dots and quotes are kept. STRING(n) takes n + 1 bytes, so STRING(12) has
    // size 13. TEXT takes one byte, and a length after any other type is ignored.
    struct Case {
        const char* line;
        const char* name;  // empty: the line is refused with `error`
        int type;
        int size;
        QString error;
    };
    const Case cases[] = {
        {"price double", "PRICE", mftDouble, 8, {}},
        {"  Code\tString(12)  ", "CODE", mftString, 13, {}},
        {"n string ( 5 )", "N", mftString, 6, {}},
        {"x DOUBLE(abc)", "X", mftDouble, 8, {}},  // a length counts only for STRING
        {"TRANSACTION.TEXT STRING(64)", "TRANSACTION.TEXT", mftString, 65, {}},
        {"\"value\" Double", "\"VALUE\"", mftDouble, 8, {}},
        {"memo text", "MEMO", mftText, 1, {}},
        {"", "", 0, 0, QStringLiteral("Cannot append field. Field's declaration string is not defined.")},
        {" \t ", "", 0, 0, QStringLiteral("Cannot append field. Field's declaration string is not defined.")},
        {"NAMEONLY", "", 0, 0, NotValid},
        {"N (5)", "", 0, 0, NotValid},
        {"N FLOAT", "", 0, 0, NotValid},
        {"N STRING", "", 0, 0, NotValid},
        {"N STRING(0)", "", 0, 0, NotValid},
        {"N STRING(-3)", "", 0, 0, NotValid},
        {"N STRING(x)", "", 0, 0, NotValid},
    };
    // Each case uses a fresh table, and a refused line must leave no field behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TMemTable table;
        table.Fields()->BeginDeclare();
        TMemField* field = nullptr;
        const QString error = ErrorOf([&] { field = table.Fields()->AddFieldDecl(QString::fromUtf8(c.line)); });
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->Name(), QString::fromUtf8(c.name));
            EXPECT_EQ(field->DataType(), c.type);
            EXPECT_EQ(field->Size(), c.size);
        } else {
            EXPECT_EQ(table.Fields()->Count(), 0);
        }
    }
}

// The fourteen types are numbered 1 to 14 in the order of AllTypes, and fields lie back to back in
// declaration order. For example, S STRING(5) starts at 1+2+4+1+2+4+8+4+8+8+1 = 43 and takes 6
// bytes, and the record size comes to 51.
TEST(MemTableDeclare, SizesOffsetsAndTypeNames) {
    auto table = MakeTable(AllTypes);
    TMemFields* fields = table->Fields();
    const int sizes[] = {1, 2, 4, 1, 2, 4, 8, 4, 8, 8, 1, 6, 1, 1};
    ASSERT_EQ(fields->Count(), 14);
    int offset = 0;
    for (int i = 0; i < 14; ++i) {
        TMemField* f = fields->Field(i);
        EXPECT_EQ(f->DataType(), i + 1);
        // Type names round-trip ignoring case and surrounding blanks. An unknown name gives
        // mftNone, and a number past the last type gives an empty name.
        EXPECT_EQ(MemFieldTypeByName(QStringLiteral(" %1 ").arg(MemFieldTypeName(i + 1).toLower())), i + 1);
        EXPECT_EQ(f->Size(), sizes[i]) << qPrintable(f->Name());
        EXPECT_EQ(f->Offset(), offset) << qPrintable(f->Name());
        offset += sizes[i];
    }
    EXPECT_EQ(fields->RecordSize(), offset);
    EXPECT_EQ(MemFieldTypeByName(QStringLiteral("VARCHAR")), mftNone);
    EXPECT_EQ(MemFieldTypeName(15), QString());
}

TEST(MemTableDeclare, NamesAreUniqueAndFoundIgnoringCase) {
    auto table = MakeTable(QStringLiteral("price double\nqty integer"));
    TMemFields* fields = table->Fields();
    // Lookups trim and ignore case. FindField returns null for an unknown name, while FieldByName
    // raises.
    EXPECT_EQ(fields->FindField(QStringLiteral("  Price ")), fields->Field(0));
    EXPECT_EQ(table->FieldByName(QStringLiteral("QTY")), fields->Field(1));
    EXPECT_EQ(fields->FindField(QStringLiteral("nope")), nullptr);
    EXPECT_EQ(ErrorOf([&] { table->FieldByName(QStringLiteral("NOPE")); }),
              QStringLiteral("Field 'NOPE' is not found."));

    // BeginDeclare starts the declaration over, so price and qty are gone. After that, a duplicate
    // name is refused whether it comes through AddField or a declaration line, and the first Price
    // field stays a DOUBLE.
    fields->BeginDeclare();
    fields->AddField(QStringLiteral("Price"), mftDouble);
    EXPECT_EQ(ErrorOf([&] { fields->AddField(QStringLiteral(" PRICE "), mftInteger); }),
              QStringLiteral("Cannot append field. Field 'PRICE' already exists."));
    EXPECT_EQ(ErrorOf([&] { fields->AddFieldDecl(QStringLiteral("price string(3)")); }),
              QStringLiteral("Cannot append field. Field 'PRICE' already exists."));
    EXPECT_EQ(fields->Count(), 1);
    EXPECT_EQ(fields->Field(0)->DataType(), mftDouble);
}

// AddFieldDecls adds its lines only if every one is valid. The bad third line leaves A alone, the
// table still declared and its record intact. Lines may end in CRLF.
TEST(MemTableDeclare, DeclarationTextIsAllOrNothing) {
    auto table = MakeTable(QStringLiteral("A INTEGER"));
    table->Append();
    table->SetAsInteger(QStringLiteral("A"), 7);
    const QString error =
        ErrorOf([&] { table->Fields()->AddFieldDecls(QStringLiteral("B DOUBLE\r\nC STRING(4)\r\nD WHATEVER")); });
    EXPECT_EQ(error, NotValid);
    EXPECT_EQ(table->Fields()->Count(), 1);
    EXPECT_EQ(table->FindField(QStringLiteral("B")), nullptr);
    EXPECT_TRUE(table->Fields()->Declared());
    EXPECT_EQ(table->AsInteger(QStringLiteral("A")), 7);

    // A final line break ends the last line; it adds no empty declaration.
    table->Fields()->AddFieldDecls(QStringLiteral("B DOUBLE\r\nC STRING(4)\r\n"));
    EXPECT_EQ(table->Fields()->Count(), 3);
}

// Both before BeginDeclare and between BeginDeclare and EndDeclare, every record or field
// operation raises NotDeclared and RecNo stays 0. Only after EndDeclare does Append work,
// returning the first record number, 1.
TEST(MemTableDeclare, UseBeforeTheDeclarationEndsIsRefused) {
    TMemTable table;
    std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Append", [&] { table.Append(); }},
        {"SetRecNo", [&] { table.SetRecNo(0); }},
        {"First", [&] { table.First(); }},
        {"Next", [&] { table.Next(); }},
        {"Delete", [&] { table.Delete(); }},
        {"SwapRecords", [&] { table.SwapRecords(0, 0); }},
        {"FieldByName", [&] { table.FieldByName(QStringLiteral("A")); }},
        {"FieldIndex", [&] { table.FieldIndex(QStringLiteral("A"), true); }},
        {"DisplayText", [&] { table.DisplayText(QStringLiteral("A")); }},
        {"SetAsInteger", [&] { table.SetAsInteger(QStringLiteral("A"), 1); }},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [name, call] : calls) EXPECT_EQ(ErrorOf(call), NotDeclared) << name << " pass " << pass;
        EXPECT_EQ(table.RecNo(), 0);
        // Second pass: declaring, not yet ended.
        table.Fields()->BeginDeclare();
        table.Fields()->AddField(QStringLiteral("A"), mftInteger);
    }
    table.Fields()->EndDeclare();
    EXPECT_EQ(table.Append(), 1);
}

// BeginDeclare on a table with records empties it at once, because those records were laid out for
// the old fields.
TEST(MemTableDeclare, RedeclaringDropsRecordsOfTheOldLayout) {
    auto table = MakeTable(QStringLiteral("A STRING(3)"));
    table->Append();
    table->SetAsString(QStringLiteral("A"), QStringLiteral("abc"));
    table->Fields()->BeginDeclare();
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_TRUE(table->Empty());
    table->Fields()->AddFieldDecls(QStringLiteral("A STRING(40)\nB INT64"));
    table->Fields()->EndDeclare();
    table->Append();
    // The 40-character value fits the new STRING(40), where the old STRING(3) could hold only
    // three.
    table->SetAsString(QStringLiteral("A"), QString(40, QLatin1Char('x')));
    table->SetAsInt64(QStringLiteral("B"), -1);
    EXPECT_EQ(table->DisplayText(QStringLiteral("A")), QString(40, QLatin1Char('x')));
    EXPECT_EQ(table->AsInt64(QStringLiteral("B")), -1);
}

// AddFieldDecl without BeginDeclare reopens the declaration, and access is refused until
// EndDeclare. After it, the existing record keeps A and its TEXT value, and the new field starts
// empty.
TEST(MemTableDeclare, FieldAddedAfterTheDeclarationKeepsTheRecords) {
    auto table = MakeTable(QStringLiteral("A INTEGER\nT TEXT"));
    table->Append();
    table->SetAsInteger(QStringLiteral("A"), 5);
    table->SetAsString(QStringLiteral("T"), QStringLiteral("memo"));
    table->Fields()->AddFieldDecl(QStringLiteral("B STRING(8)"));
    EXPECT_EQ(ErrorOf([&] { table->AsInteger(QStringLiteral("A")); }), NotDeclared);
    table->Fields()->EndDeclare();
    EXPECT_EQ(table->AsInteger(QStringLiteral("A")), 5);
    EXPECT_EQ(table->DisplayText(QStringLiteral("T")), QStringLiteral("memo"));
    EXPECT_EQ(table->DisplayText(QStringLiteral("B")), QString());
    table->SetAsString(QStringLiteral("B"), QStringLiteral("12345678"));
    EXPECT_EQ(table->DisplayText(QStringLiteral("B")), QStringLiteral("12345678"));
    EXPECT_EQ(table->AsInteger(QStringLiteral("A")), 5);
}

// ---- typed access and display texts ----

TEST(MemTableAccess, EveryTypeKeepsItsValue) {
    // Each case writes a boundary value through the typed setter and reads it back. It also checks
    // the display text and the QVariant type, and all writes go into the same record one field
    // after another.
    auto table = MakeTable(AllTypes);
    table->Append();
    auto f = [&](const char* name) { return table->FieldByName(QString::fromLatin1(name)); };
    struct Case {
        const char* field;
        std::function<void()> write;
        std::function<bool()> readBack;
        QString display;
        QMetaType::Type variantType;
    };
    const QDateTime when = Moment(2024, 3, 5, 14, 7, 9, 123);
    // 9007199254740993 is 2^53 + 1, which no double can hold, so INT64 must keep integer
    // precision. The DATETIME display drops the 123 ms. TEXT stores each line break as CRLF and
    // drops the final one, and BOOLEAN displays as 1.
    const Case cases[] = {
        {"B", [&] { f("B")->SetAsByte(255); }, [&] { return f("B")->AsByte() == 255; }, "255", QMetaType::UChar},
        {"W", [&] { f("W")->SetAsWord(65535); }, [&] { return f("W")->AsWord() == 65535; }, "65535", QMetaType::UShort},
        {"C", [&] { f("C")->SetAsCardinal(4294967295u); }, [&] { return f("C")->AsCardinal() == 4294967295u; },
         "4294967295", QMetaType::UInt},
        {"SI", [&] { f("SI")->SetAsShortInt(-128); }, [&] { return f("SI")->AsShortInt() == -128; }, "-128",
         QMetaType::SChar},
        {"SM", [&] { f("SM")->SetAsSmallInt(-32768); }, [&] { return f("SM")->AsSmallInt() == -32768; }, "-32768",
         QMetaType::Short},
        {"I", [&] { f("I")->SetAsInteger(std::numeric_limits<qint32>::min()); },
         [&] { return f("I")->AsInteger() == std::numeric_limits<qint32>::min(); }, "-2147483648", QMetaType::Int},
        {"I64", [&] { f("I64")->SetAsInt64(9007199254740993LL); },
         [&] { return f("I64")->AsInt64() == 9007199254740993LL; }, "9007199254740993", QMetaType::LongLong},
        {"SG", [&] { f("SG")->SetAsSingle(0.1f); }, [&] { return f("SG")->AsSingle() == 0.1f; }, "0.1",
         QMetaType::Float},
        {"D", [&] { f("D")->SetAsDouble(1000000.25); }, [&] { return f("D")->AsDouble() == 1000000.25; }, "1000000.25",
         QMetaType::Double},
        {"DT", [&] { f("DT")->SetAsDateTime(when); }, [&] { return f("DT")->AsDateTime() == when; },
         "05.03.2024 14:07:09", QMetaType::QDateTime},
        {"CH", [&] { f("CH")->SetAsChar(QLatin1Char('B')); }, [&] { return f("CH")->AsChar() == QLatin1Char('B'); },
         "B", QMetaType::QString},
        {"S", [&] { f("S")->SetAsString(QStringLiteral("abc")); },
         [&] { return f("S")->AsString() == QStringLiteral("abc"); }, "abc", QMetaType::QString},
        {"T", [&] { f("T")->SetAsText(QStringLiteral("one\ntwo\n")); },
         [&] { return f("T")->AsText() == QStringLiteral("one\r\ntwo"); }, "one\r\ntwo", QMetaType::QString},
        {"BO", [&] { f("BO")->SetAsBoolean(true); }, [&] { return f("BO")->AsBoolean(); }, "1", QMetaType::Bool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        c.write();
        EXPECT_TRUE(c.readBack());
        EXPECT_FALSE(f(c.field)->IsNull());
        EXPECT_EQ(f(c.field)->DisplayText(), c.display);
        EXPECT_EQ(f(c.field)->AsVariant().typeId(), c.variantType);
    }
    // Values lie side by side: writing every field left the others intact.
    for (const Case& c : cases) EXPECT_TRUE(c.readBack()) << c.field;
}

// Append zero-fills the fixed-size fields. Numbers read 0 and are not NULL, CHAR and STRING
// display empty, DATETIME reads as the null moment and BOOLEAN shows 0. Only TEXT starts as NULL.
TEST(MemTableAccess, NewRecordHoldsZeroesAndTextIsNull) {
    auto table = MakeTable(AllTypes);
    table->Append();
    EXPECT_EQ(table->AsInteger(QStringLiteral("I")), 0);
    EXPECT_FALSE(table->IsNull(QStringLiteral("I")));
    EXPECT_EQ(table->DisplayText(QStringLiteral("I")), QStringLiteral("0"));
    EXPECT_TRUE(table->IsNull(QStringLiteral("T")));
    EXPECT_FALSE(table->FieldByName(QStringLiteral("T"))->AsVariant().isValid());
    EXPECT_EQ(table->AsChar(QStringLiteral("CH")).unicode(), 0);
    EXPECT_EQ(table->DisplayText(QStringLiteral("CH")), QString());
    EXPECT_EQ(table->DisplayText(QStringLiteral("S")), QString());
    EXPECT_TRUE(table->AsDateTime(QStringLiteral("DT")).isNull());
    EXPECT_EQ(table->DisplayText(QStringLiteral("BO")), QStringLiteral("0"));
}

TEST(MemTableAccess, FieldWithoutTypeOnlyDisplaysEmptyText) {
    // What a metadata field gets when no memory-table type fits it.
    TMemTable table;
    table.Fields()->BeginDeclare();
    // mftNone gets size 0 and takes no room in the record. Typed access to it is refused, while
    // the INTEGER field beside it still works.
    TMemField* odd = table.Fields()->AddField(QStringLiteral("odd"), mftNone);
    table.Fields()->AddField(QStringLiteral("N"), mftInteger);
    table.Fields()->EndDeclare();
    table.Append();
    table.SetAsInteger(QStringLiteral("N"), 3);
    EXPECT_EQ(odd->Size(), 0);
    EXPECT_EQ(odd->DisplayText(), QString());
    EXPECT_FALSE(odd->AsVariant().isValid());
    EXPECT_EQ(ErrorOf([&] { odd->AsInteger(); }), QStringLiteral("Cannot access field 'ODD' as type INTEGER."));
    EXPECT_EQ(table.AsInteger(QStringLiteral("N")), 3);
}

// Each typed accessor accepts only its own type, with no conversion between integer widths or to
// floating point. A refused call leaves the value at 12.
TEST(MemTableAccess, WrongTypeIsRefusedAndChangesNothing) {
    auto table = MakeTable(QStringLiteral("QTY INTEGER\nS STRING(4)\nT TEXT\nD DOUBLE"));
    table->Append();
    table->SetAsInteger(QStringLiteral("QTY"), 12);
    TMemField* qty = table->FieldByName(QStringLiteral("QTY"));
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* error;
    };
    const Case cases[] = {
        {"double read of integer", [&] { qty->AsDouble(); }, "Cannot access field 'QTY' as type DOUBLE."},
        {"int64 write to integer", [&] { qty->SetAsInt64(99); }, "Cannot access field 'QTY' as type INT64."},
        {"byte read of integer", [&] { qty->AsByte(); }, "Cannot access field 'QTY' as type BYTE."},
        {"by-name double of integer", [&] { table->SetAsDouble(QStringLiteral("QTY"), 1.5); },
         "Cannot access field 'QTY' as type DOUBLE."},
        {"string write to integer", [&] { qty->SetAsString(QStringLiteral("5")); },
         "Cannot access field 'QTY' as type STRING."},
        {"string read of text", [&] { table->FieldByName(QStringLiteral("T"))->AsString(); },
         "Cannot access field 'T' as type STRING."},
        {"text write to string", [&] { table->FieldByName(QStringLiteral("S"))->SetAsText(QStringLiteral("x")); },
         "Cannot access field 'S' as type TEXT."},
        {"integer read of double", [&] { table->AsInteger(QStringLiteral("D")); },
         "Cannot access field 'D' as type INTEGER."},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), QString::fromLatin1(c.error)) << c.what;
    EXPECT_EQ(qty->AsInteger(), 12);

    // The string writer takes TEXT fields too.
    table->SetAsString(QStringLiteral("T"), QStringLiteral("memo"));
    EXPECT_EQ(table->DisplayText(QStringLiteral("T")), QStringLiteral("memo"));

    // The record is checked before the type.
    table->SetRecNo(0);
    EXPECT_EQ(ErrorOf([&] { qty->AsDouble(); }), NoRecord);
    // DisplayText and SetNull also need a selected record.
    EXPECT_EQ(ErrorOf([&] { qty->DisplayText(); }), NoRecord);
    EXPECT_EQ(ErrorOf([&] { qty->SetNull(true); }), NoRecord);
}

// STRING(5) keeps at most five UTF-16 code units and stops at an embedded NUL. A surrogate pair
// that would fall across the limit is dropped whole, so "abcd" plus one emoji gives "abcd". NEXT,
// stored right after S, shows nothing spilled over.
TEST(MemTableAccess, StringKeepsAtMostItsLengthInCharacters) {
    auto table = MakeTable(QStringLiteral("S STRING(5)\nNEXT INTEGER"));
    table->Append();
    table->SetAsInteger(QStringLiteral("NEXT"), 77);
    TMemField* s = table->FieldByName(QStringLiteral("S"));
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("ABCDEFG"), QStringLiteral("ABCDE")},
        {QStringLiteral("Привіт, світ"), QStringLiteral("Приві")},
        {QStringLiteral("ab"), QStringLiteral("ab")},  // the earlier, longer value is gone
        {QStringLiteral("a\u0000bc"), QStringLiteral("a")},
        // A character outside the basic plane is never cut in half.
        {QStringLiteral("abcd") + QString::fromUcs4(U"\U0001F600"), QStringLiteral("abcd")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        s->SetAsString(c.in);
        EXPECT_EQ(s->AsString(), c.out);
    }
    EXPECT_EQ(table->AsInteger(QStringLiteral("NEXT")), 77);
}

// Each TEXT field holds its value apart, so writing T2 leaves T1 unchanged. Breaks written as \n,
// \r or \r\n are all stored as \r\n, and trailing empty lines are dropped, so a\nb\rc\r\n\r\n
// becomes three lines.
TEST(MemTableAccess, TextFieldsHoldLinesOfTheirOwn) {
    auto table = MakeTable(QStringLiteral("T1 TEXT\nT2 TEXT"));
    table->Append();
    TMemField* t1 = table->FieldByName(QStringLiteral("T1"));
    TMemField* t2 = table->FieldByName(QStringLiteral("T2"));
    t1->SetAsText(QStringLiteral("a\nb\rc\r\n\r\n"));
    EXPECT_EQ(t1->AsText(), QStringLiteral("a\r\nb\r\nc"));
    EXPECT_TRUE(t2->IsNull());
    t2->SetAsText(QStringLiteral("other"));
    EXPECT_EQ(t1->AsText(), QStringLiteral("a\r\nb\r\nc"));

    t1->SetNull(true);
    EXPECT_TRUE(t1->IsNull());
    EXPECT_EQ(t1->DisplayText(), QString());
    // For TEXT, clearing the NULL flag gives an empty value, not the earlier text.
    t1->SetNull(false);
    EXPECT_FALSE(t1->IsNull());
    EXPECT_EQ(t1->AsText(), QString());
    EXPECT_EQ(t2->AsText(), QStringLiteral("other"));
}

TEST(MemTableAccess, NullState) {
    // Unlike a TEXT value, the stored 2.5 survives under the NULL flag.
    auto table = MakeTable(QStringLiteral("D DOUBLE"));
    table->Append();
    TMemField* d = table->FieldByName(QStringLiteral("D"));
    d->SetAsDouble(2.5);
    d->SetNull(true);
    EXPECT_TRUE(d->IsNull());
    EXPECT_EQ(d->DisplayText(), QString());
    EXPECT_FALSE(d->AsVariant().isValid());
    d->SetNull(false);  // clears the flag only
    EXPECT_EQ(d->AsDouble(), 2.5);
    d->SetNull(true);
    d->SetAsDouble(3);  // a writer clears it
    EXPECT_FALSE(d->IsNull());
}

// Doubles without a format print the shortest digits that read back exactly, so 0.1 + 0.2 shows
// seventeen significant digits. With a format, numbers use printf-like specifiers in which %n
// groups thousands with a space. %18.2n turns 1234567.5 into the 12 characters 1 234 567.50,
// padded with six spaces to 18. DATETIME uses the date letters, and STRING and CHAR use %s.
TEST(MemTableAccess, DisplayTexts) {
    auto table =
        MakeTable(QStringLiteral("I INTEGER\nI64 INT64\nD DOUBLE\nSG SINGLE\nDT DATETIME\nS STRING(10)\n"
                                 "CH CHAR\nBO BOOLEAN"));
    table->Append();
    auto set = [&](const char* field, const QString& format) {
        table->FieldByName(QString::fromLatin1(field))->SetDisplayFormat(format);
    };
    auto text = [&](const char* field) { return table->DisplayText(QString::fromLatin1(field)); };

    // Plain texts: floating values never in exponent form for ordinary magnitudes.
    const struct {
        double value;
        const char* text;
    } doubles[] = {{1000000, "1000000"},
                   {12.5, "12.5"},
                   {-3.25, "-3.25"},
                   {0.0001, "0.0001"},
                   {123456789012.5, "123456789012.5"},
                   {0.1 + 0.2, "0.30000000000000004"},
                   {0, "0"}};
    for (const auto& c : doubles) {
        table->SetAsDouble(QStringLiteral("D"), c.value);
        EXPECT_EQ(text("D"), QString::fromLatin1(c.text)) << c.value;
    }
    table->FieldByName(QStringLiteral("SG"))->SetAsSingle(12.3f);
    EXPECT_EQ(text("SG"), QStringLiteral("12.3"));

    // With display formats.
    table->SetAsInteger(QStringLiteral("I"), 42);
    set("I", QStringLiteral("%5d"));
    EXPECT_EQ(text("I"), QStringLiteral("   42"));
    table->SetAsInt64(QStringLiteral("I64"), 1234567);
    set("I64", QStringLiteral("%.0n"));
    EXPECT_EQ(text("I64"), QStringLiteral("1 234 567"));
    table->SetAsDouble(QStringLiteral("D"), 1234567.5);
    set("D", QStringLiteral("%18.2n"));
    EXPECT_EQ(text("D"), QStringLiteral("      1 234 567.50"));
    table->SetAsDateTime(QStringLiteral("DT"), Moment(2024, 3, 5, 14, 7, 9, 45));
    EXPECT_EQ(text("DT"), QStringLiteral("05.03.2024 14:07:09"));
    set("DT", QStringLiteral("hh:nn:ss.zzz"));
    EXPECT_EQ(text("DT"), QStringLiteral("14:07:09.045"));
    table->SetAsString(QStringLiteral("S"), QStringLiteral("abc"));
    set("S", QStringLiteral("[%-5s]"));
    EXPECT_EQ(text("S"), QStringLiteral("[abc  ]"));
    table->SetAsChar(QStringLiteral("CH"), QLatin1Char('S'));
    set("CH", QStringLiteral("(%s)"));
    EXPECT_EQ(text("CH"), QStringLiteral("(S)"));
}

// With no records, by-name reads return neutral values: a space for CHAR, zero, the null moment,
// and not NULL for TEXT. By-name writes do nothing and raise nothing, unlike the field methods,
// which raise NoRecord.
TEST(MemTableAccess, ByNameOnATableWithoutRecords) {
    auto table = MakeTable(AllTypes);
    EXPECT_EQ(table->AsChar(QStringLiteral("CH")), QLatin1Char(' '));
    EXPECT_EQ(table->DisplayText(QStringLiteral("S")), QString());
    EXPECT_EQ(table->AsDouble(QStringLiteral("D")), 0);
    EXPECT_EQ(table->AsInteger(QStringLiteral("I")), 0);
    EXPECT_EQ(table->AsInt64(QStringLiteral("I64")), 0);
    EXPECT_TRUE(table->AsDateTime(QStringLiteral("DT")).isNull());
    EXPECT_FALSE(table->IsNull(QStringLiteral("T")));
    EXPECT_EQ(ErrorOf([&] {
                  table->SetAsInteger(QStringLiteral("I"), 5);
                  table->SetAsString(QStringLiteral("S"), QStringLiteral("x"));
                  table->SetAsBoolean(QStringLiteral("BO"), true);
                  table->SetNull(QStringLiteral("I"), true);
              }),
              QString());
    EXPECT_EQ(table->RecordCount(), 0);
}

// ---- records and navigation ----

TEST(MemTableRecords, AppendAndRecordNumbers) {
    // Each Append moves to the new last record. Record numbers run from 1 to RecordCount, and 0
    // means no record. An out-of-range SetRecNo raises and leaves the current record as it was.
    auto table = IntegerTable({10, 20, 30});
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_EQ(table->AsInteger(QStringLiteral("V")), 30);
    table->SetRecNo(2);
    EXPECT_EQ(table->AsInteger(QStringLiteral("V")), 20);
    EXPECT_EQ(ErrorOf([&] { table->SetRecNo(4); }), QStringLiteral("Invalid record number. RecNo=4"));
    EXPECT_EQ(ErrorOf([&] { table->SetRecNo(-1); }), QStringLiteral("Invalid record number. RecNo=-1"));
    EXPECT_EQ(table->RecNo(), 2);
    table->SetRecNo(0);
    EXPECT_EQ(table->RecNo(), 0);
    EXPECT_EQ(ErrorOf([&] { table->AsInteger(QStringLiteral("V")); }), NoRecord);
    EXPECT_EQ(table->Append(), 4);
    EXPECT_EQ(table->RecNo(), 4);
}

// For 0, 1, 2 and 5 records, First, Eof and Next visit each record in order, and Bof holds only on
// the first. An empty table ends at RecNo 0.
TEST(MemTableRecords, FirstNextVisitsEveryRecordOnce) {
    for (int count : {0, 1, 2, 5}) {
        std::vector<std::optional<int>> values;
        for (int i = 1; i <= count; ++i) values.push_back(i * 10);
        auto table = IntegerTable(values);
        QList<int> seen;
        for (table->First(); !table->Eof(); table->Next()) {
            EXPECT_EQ(table->Bof(), seen.isEmpty());
            seen << table->AsInteger(QStringLiteral("V"));
            ASSERT_LE(seen.size(), count);
        }
        QList<int> expected;
        for (const auto& v : values) expected << *v;
        EXPECT_EQ(seen, expected) << count;
        EXPECT_EQ(table->Empty(), count == 0);
        EXPECT_EQ(table->RecNo(), count);  // stays on the last record
    }
}

TEST(MemTableRecords, Delete) {
    struct Case {
        int current;
        int newCurrent;
        QStringList left;
    };
    const Case cases[] = {
        {2, 2, {"1", "3"}},  // the next record moves into place
        {3, 2, {"1", "2"}},  // the last: the new last one
        {1, 1, {"2", "3"}},
    };
    for (const Case& c : cases) {
        auto table = IntegerTable({1, 2, 3});
        table->SetRecNo(c.current);
        table->Delete();
        EXPECT_EQ(table->RecNo(), c.newCurrent) << c.current;
        EXPECT_EQ(table->Bof(), c.newCurrent == 1) << c.current;
        EXPECT_EQ(Column(*table, QStringLiteral("V")), c.left) << c.current;
    }
    // Deleting the only record leaves the table empty, with no current record, Bof and Eof. A
    // second Delete reports the empty table, and with a record present but none selected the
    // message names the missing selection.
    auto table = IntegerTable({1});
    table->Delete();
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_TRUE(table->Empty() && table->Bof() && table->Eof());
    EXPECT_EQ(table->RecNo(), 0);
    EXPECT_EQ(ErrorOf([&] { table->Delete(); }), QStringLiteral("Cannot delete record. Table is empty."));
    table->Append();
    table->SetRecNo(0);
    EXPECT_EQ(ErrorOf([&] { table->Delete(); }), QStringLiteral("Cannot delete record. There is not selected record."));
    EXPECT_EQ(table->RecordCount(), 1);
}

// SwapRecords takes zero-based positions while RecNo is one-based, and the current record moves
// with its data. At RecNo 3 (value 1 after the first swap), swapping positions 2 and 1 moves it to
// RecNo 2. The error shows the one-based number, 4 for position 3.
TEST(MemTableRecords, SwapKeepsTheCurrentRecord) {
    auto table = IntegerTable({1, 2, 3});
    table->SetRecNo(1);
    table->SwapRecords(0, 2);
    EXPECT_EQ(Column(*table, QStringLiteral("V")), (QStringList{"3", "2", "1"}));
    table->SetRecNo(3);
    table->SwapRecords(2, 1);
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->AsInteger(QStringLiteral("V")), 1);
    EXPECT_EQ(ErrorOf([&] { table->SwapRecords(0, 3); }), QStringLiteral("Invalid record number. RecNo=4"));
}

// Clear drops the records but keeps the declaration, and a record appended afterwards starts
// zeroed.
TEST(MemTableRecords, ClearKeepsTheFields) {
    auto table = IntegerTable({1, 2});
    table->Clear();
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_TRUE(table->Empty() && table->Bof() && table->Eof());
    EXPECT_EQ(table->Fields()->Count(), 2);
    table->Append();
    EXPECT_EQ(table->AsInteger(QStringLiteral("V")), 0);
}

// Table names are trimmed and uppercased like field names.
TEST(MemTableRecords, TableName) {
    TMemTable table;
    table.SetTableName(QStringLiteral("  ext_orderbook "));
    EXPECT_EQ(table.TableName(), QStringLiteral("EXT_ORDERBOOK"));
}

// ---- key indexes ----

TEST(MemTableIndex, KeyTexts) {
    // KeyText turns a value into the text the index stores. Integers are zero-padded to a fixed
    // width per type, for example 3 digits for BYTE and 20 for INT64. DOUBLE is right-aligned in
    // 18 characters with 8 decimals, and DATETIME runs from year to millisecond, with a QDate
    // meaning midnight. CHAR keeps only the first character. A value that does not convert, does
    // not fit the type, or is NULL gives an empty key.
    auto table = MakeTable(AllTypes);
    auto key = [&](const char* field, const QVariant& value) {
        return table->FieldByName(QString::fromLatin1(field))->KeyIndex()->KeyText(value);
    };
    EXPECT_EQ(key("B", 7), QStringLiteral("007"));
    EXPECT_EQ(key("B", 256), QString());  // does not fit the type
    EXPECT_EQ(key("W", 7), QStringLiteral("00007"));
    EXPECT_EQ(key("C", 7), QStringLiteral("0000000007"));
    EXPECT_EQ(key("SI", -5), QStringLiteral("-0005"));
    EXPECT_EQ(key("SM", 7), QStringLiteral("000007"));
    EXPECT_EQ(key("I", QStringLiteral("42")), QStringLiteral("00000000042"));
    EXPECT_EQ(key("I", QStringLiteral("abc")), QString());
    EXPECT_EQ(key("I64", Q_INT64_C(123)), QStringLiteral("00000000000000000123"));
    EXPECT_EQ(key("SG", 0.5), QStringLiteral("0.5"));
    EXPECT_EQ(key("D", 12.5), QStringLiteral("       12.50000000"));
    EXPECT_EQ(key("DT", Moment(2024, 3, 5, 14, 7, 9, 5)), QStringLiteral("2024-03-05-14-07-09-005"));
    EXPECT_EQ(key("DT", QDate(2024, 3, 5)), QStringLiteral("2024-03-05-00-00-00-000"));
    EXPECT_EQ(key("CH", QStringLiteral("xyz")), QStringLiteral("x"));
    EXPECT_EQ(key("S", QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(key("BO", true), QStringLiteral("1"));
    EXPECT_EQ(key("I", QVariant()), QString());
}

// Locate finds a key ignoring case and sets the index's own found record, leaving the table's
// current record at 1. index->Field() reads through that found record.
TEST(MemTableIndex, LocateReadsTheFoundRecordWithoutMovingTheTable) {
    auto table = MakeTable(QStringLiteral("CODE STRING(12)\nQTY INTEGER"));
    const QStringList codes = {"UA400", "ab100", "UA100", "", "zz"};
    for (int i = 0; i < codes.size(); ++i) {
        table->Append();
        table->SetAsString(QStringLiteral("CODE"), codes[i]);
        table->SetAsInteger(QStringLiteral("QTY"), i);
    }
    table->Append();
    table->SetNull(QStringLiteral("CODE"), true);
    table->SetRecNo(1);

    TMemFieldIndex* index = table->FieldIndex(QStringLiteral("CODE"), true);
    EXPECT_EQ(index->KeyCount(), 5);                      // the NULL one is not listed
    EXPECT_TRUE(index->Locate(QStringLiteral("AB100")));  // case ignored
    EXPECT_EQ(index->Field()->AsString(), QStringLiteral("ab100"));
    EXPECT_EQ(index->RecNo(), 2);
    EXPECT_EQ(table->RecNo(), 1);

    EXPECT_FALSE(index->Locate(QVariant()));  // NULL: the index keeps its record
    EXPECT_EQ(index->RecNo(), 2);
    EXPECT_FALSE(index->Locate(QString()));  // empty key text: likewise
    EXPECT_EQ(index->RecNo(), 2);

    // A failed Locate with a real key clears the found record, so reading through the index raises
    // NoRecord. The prefix UA matches no whole key.
    EXPECT_FALSE(index->Locate(QStringLiteral("UA")));
    EXPECT_EQ(index->Record(), nullptr);
    EXPECT_EQ(ErrorOf([&] { index->Field()->AsString(); }), NoRecord);
    EXPECT_TRUE(index->Locate(QStringLiteral("zz")));
    EXPECT_EQ(index->RecNo(), 5);
}

// A value of another type is converted to the field's key first, so the string "0.25" finds the
// DOUBLE 0.25, and CHAR ignores case. Keys must match exactly, so 0.3 and a moment one second off
// find nothing.
TEST(MemTableIndex, LocateByTypedValues) {
    auto table = MakeTable(QStringLiteral("D DOUBLE\nDT DATETIME\nCH CHAR\nI64 INT64\nBO BOOLEAN"));
    const QDateTime when = Moment(2024, 3, 5, 9, 30, 0);
    for (int i = 0; i < 3; ++i) {
        table->Append();
        table->SetAsDouble(QStringLiteral("D"), 0.25 * i);
        table->SetAsDateTime(QStringLiteral("DT"), when.addDays(i));
        table->SetAsChar(QStringLiteral("CH"), QChar(u'a' + i));
        table->SetAsInt64(QStringLiteral("I64"), Q_INT64_C(10000000000) * i);
        table->SetAsBoolean(QStringLiteral("BO"), i == 1);
    }
    const struct {
        const char* field;
        QVariant value;
        int recNo;  // 0: not found
    } cases[] = {
        {"D", 0.5, 3},
        {"D", QStringLiteral("0.25"), 2},
        {"D", 0.3, 0},
        {"DT", when.addDays(1), 2},
        {"DT", when.addSecs(1), 0},
        {"CH", QStringLiteral("c"), 3},
        {"CH", QStringLiteral("C"), 3},
        {"I64", Q_INT64_C(20000000000), 3},
        {"BO", true, 2},
    };
    for (const auto& c : cases) {
        TMemFieldIndex* index = table->FieldIndex(QString::fromLatin1(c.field), true);
        EXPECT_EQ(index->Locate(c.value), c.recNo != 0) << c.field << " " << qPrintable(c.value.toString());
        EXPECT_EQ(index->RecNo(), c.recNo) << c.field;
    }
}

// 2000 values from a fixed seed, with likely duplicates, are each found through an INTEGER and a
// DOUBLE index. A duplicate may resolve to an earlier record, but that record holds the same
// value.
TEST(MemTableIndex, ManyKeysAreAllFound) {
    auto table = MakeTable(QStringLiteral("V INTEGER\nW DOUBLE"));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> values(0, 1000000);
    std::vector<int> ints;
    for (int i = 0; i < 2000; ++i) {
        ints.push_back(values(random));
        table->Append();
        table->SetAsInteger(QStringLiteral("V"), ints.back());
        table->SetAsDouble(QStringLiteral("W"), ints.back() / 100.0);
    }
    TMemFieldIndex* byInt = table->FieldIndex(QStringLiteral("V"), true);
    TMemFieldIndex* byDouble = table->FieldIndex(QStringLiteral("W"), true);
    for (int v : ints) {
        ASSERT_TRUE(byInt->Locate(v)) << v;
        ASSERT_EQ(byInt->Field()->AsInteger(), v);
        ASSERT_TRUE(byDouble->Locate(v / 100.0)) << v;
        ASSERT_EQ(byDouble->Field()->AsDouble(), v / 100.0);
    }
    EXPECT_FALSE(byInt->Locate(1000001));
}

// Equal keys are all listed, and Locate returns the lowest record number among them.
TEST(MemTableIndex, DuplicatesFindTheFirstInTableOrder) {
    auto table = IntegerTable({5, 7, 5, 5});
    TMemFieldIndex* index = table->FieldIndex(QStringLiteral("V"), true);
    ASSERT_TRUE(index->Locate(5));
    EXPECT_EQ(index->RecNo(), 1);
    EXPECT_EQ(index->KeyCount(), 4);
}

TEST(MemTableIndex, KeysFollowRebuildsAndRemovedRecords) {
    auto table = IntegerTable({1, 2, 3});
    TMemFieldIndex* index = table->FieldIndex(QStringLiteral("V"), true);
    EXPECT_EQ(table->FieldIndex(QStringLiteral("v"), false), index);  // one index per field

    table->Append();
    table->SetAsInteger(QStringLiteral("V"), 4);
    EXPECT_FALSE(index->Locate(4));  // listed only by a rebuild
    // Calling FieldIndex with true again rebuilds the same index, so the pointer held above now
    // finds record 4.
    table->FieldIndex(QStringLiteral("V"), true);
    EXPECT_TRUE(index->Locate(4));

    // A deleted record leaves the index at once, also as its found record.
    ASSERT_TRUE(index->Locate(2));
    table->SetRecNo(2);
    table->Delete();
    EXPECT_EQ(index->Record(), nullptr);
    EXPECT_FALSE(index->Locate(2));
    EXPECT_TRUE(index->Locate(3));
    // The records renumber after the delete: value 3 now sits at record 2, and three keys remain.
    EXPECT_EQ(index->RecNo(), 2);
    EXPECT_EQ(index->KeyCount(), 3);

    // Clear empties the index as well.
    table->Clear();
    EXPECT_EQ(index->KeyCount(), 0);
    EXPECT_FALSE(index->Locate(1));
}

// ---- sort ----

TEST(MemTableSort, IntegersWithNulls) {
    // Sorting reorders the table's records themselves. NULLs come first ascending and last
    // descending, and equal values stay together.
    auto table = IntegerTable({30, std::nullopt, -5, 30, 7, std::nullopt, 0});
    TMemFieldIndex* index = table->FieldIndex(QStringLiteral("V"), false);
    index->SortAscending();
    EXPECT_EQ(Column(*table, QStringLiteral("V")), (QStringList{"null", "null", "-5", "0", "7", "30", "30"}));
    index->SortDescending();
    EXPECT_EQ(Column(*table, QStringLiteral("V")), (QStringList{"30", "30", "7", "0", "-5", "null", "null"}));
}

TEST(MemTableSort, ByTypes) {
    auto table = MakeTable(QStringLiteral("S STRING(5)\nI64 INT64\nDT DATETIME\nCH CHAR\nBO BOOLEAN\nD DOUBLE"));
    const QStringList strings = {"b", "B", "a", "A", "ab"};
    const qint64 bigs[] = {9007199254740993LL, 9007199254740992LL, -1, 9007199254740994LL, 0};
    const QDateTime times[] = {Moment(2024, 1, 2, 0, 0, 0), Moment(1899, 12, 29, 6, 0, 0),
                               Moment(2024, 1, 1, 23, 59, 59, 999), Moment(1899, 12, 30, 12, 0, 0),
                               Moment(1900, 1, 1, 0, 0, 0)};
    const QString chars = QStringLiteral("zaZ1A");
    const bool flags[] = {true, false, true, false, false};
    const double doubles[] = {2.5, -1e300, 1e-9, 100, -0.5};
    for (int i = 0; i < 5; ++i) {
        table->Append();
        table->SetAsString(QStringLiteral("S"), strings[i]);
        table->SetAsInt64(QStringLiteral("I64"), bigs[i]);
        table->SetAsDateTime(QStringLiteral("DT"), times[i]);
        table->SetAsChar(QStringLiteral("CH"), chars[i]);
        table->SetAsBoolean(QStringLiteral("BO"), flags[i]);
        table->SetAsDouble(QStringLiteral("D"), doubles[i]);
    }
    // Each call sorts the whole table by one field, so the other columns follow their rows. Column
    // reads only the field just sorted.
    auto sorted = [&](const char* field) {
        table->FieldIndex(QString::fromLatin1(field), false)->SortAscending();
        return Column(*table, QString::fromLatin1(field));
    };
    // Texts by code, case counts.
    EXPECT_EQ(sorted("S"), (QStringList{"A", "B", "a", "ab", "b"}));
    // INT64 values above 2^53, which a double could not tell apart, still sort apart.
    EXPECT_EQ(sorted("I64"), (QStringList{"-1", "0", "9007199254740992", "9007199254740993", "9007199254740994"}));
    // Date-times sort in time order, including moments before 1900.
    EXPECT_EQ(sorted("DT"), (QStringList{"29.12.1899 06:00:00", "30.12.1899 12:00:00", "01.01.1900 00:00:00",
                                         "01.01.2024 23:59:59", "02.01.2024 00:00:00"}));
    EXPECT_EQ(sorted("CH"), (QStringList{"1", "A", "Z", "a", "z"}));
    EXPECT_EQ(sorted("BO"), (QStringList{"0", "0", "0", "1", "1"}));
    // -1e300 comes first and 1e-09 falls between -0.5 and 2.5. For these magnitudes the display
    // uses exponent form.
    EXPECT_EQ(sorted("D"), (QStringList{"-1e+300", "-0.5", "1e-09", "2.5", "100"}));
}

// After a sort, the table's current record follows its data: the record tagged 0 holding 3 moves
// from 1 to 3, the last position, so Bof is false. The index's found record and its key list also
// follow the move without a rebuild.
TEST(MemTableSort, CurrentRecordAndIndexFollowTheRecords) {
    auto table = IntegerTable({3, 1, 2});
    TMemFieldIndex* index = table->FieldIndex(QStringLiteral("V"), true);
    ASSERT_TRUE(index->Locate(3));
    table->SetRecNo(1);  // the record holding 3, tagged "0"
    index->SortAscending();
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_EQ(table->DisplayText(QStringLiteral("TAG")), QStringLiteral("0"));
    EXPECT_FALSE(table->Bof());
    // The key list was not rebuilt, yet it still points at the right records.
    EXPECT_EQ(index->RecNo(), 3);
    ASSERT_TRUE(index->Locate(1));
    EXPECT_EQ(index->RecNo(), 1);
}

// Each run has 3000 seeded values and is checked against std::sort. Range 5 gives many ties. The
// descending pass sorts a table already sorted ascending, so it also covers reversing ordered
// input.
TEST(MemTableSort, LargeRandomTables) {
    std::mt19937 random(11);
    for (int range : {5, 1000000}) {  // many equal values, then mostly distinct ones
        std::uniform_int_distribution<int> values(-range, range);
        std::vector<std::optional<int>> input;
        for (int i = 0; i < 3000; ++i) input.push_back(values(random));
        auto table = IntegerTable(input);
        for (int direction : {1, -1}) {
            TMemFieldIndex* index = table->FieldIndex(QStringLiteral("V"), false);
            direction > 0 ? index->SortAscending() : index->SortDescending();
            std::vector<int> got;
            for (table->First(); !table->Eof(); table->Next()) got.push_back(table->AsInteger(QStringLiteral("V")));
            std::vector<int> expected;
            for (const auto& v : input) expected.push_back(*v);
            std::sort(expected.begin(), expected.end());
            if (direction < 0) std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(got, expected) << range << " " << direction;
        }
    }
}
