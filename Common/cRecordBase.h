#pragma once

// One row of a table, described by a RecordTable. Every record class of the
// suite (business, dictionary, query and member classes) is a thin subclass:
//
//   enum cThing_Field { ThingID_Long_cThing = 1, Name_String_cThing = 2 };
//   const RecordTable& thingTable()
//   {
//       static const RecordTable t{QStringLiteral("dd_Thing"),
//                                  {{1, QStringLiteral("ThingID"), FieldType::Int, 0,
//                                  QStringLiteral("编号")},
//                                   {2, QStringLiteral("Name"), FieldType::Text, QString(),
//                                   QStringLiteral("名称")}},
//                                  {1}};                              // key: field 1
//       return t;
//   }
//   class cThing : public cRecordBase
//   {
//   public:
//       cThing() : cRecordBase(thingTable()) {}
//       int ThingID() const { return value(1).toInt(); }
//       void setThingID(int v) { setValue(1, v); }
//   };
//
// The list side (query building, DBAdd/DBUPdate/DBDel..., GetNextID) is
// cRecordList in cRecordList.h.
//
// Columns are written unquoted, so PostgreSQL folds them like the schema
// does; a column that is an SQL keyword gives its quoted form in `column`.

#include <QBitArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class QSqlQuery;

enum class FieldType
{
    Int,      // 32-bit integer; Null reads as 0
    Int64,    // 64-bit integer; Null reads as 0
    Text,     // Null reads as ""
    Bool,     // stored as 0/1; any non-zero value reads as true
    Money,    // Currency (NUMERIC(19,4)); Null reads as 0
    Double,   // Null reads as 0
    DateTime, // Null reads as an invalid QDateTime
};

struct RecordField
{
    int number = 0; // the field number of the class's *_Field enumeration
    QString column; // column name in the table
    FieldType type = FieldType::Text;
    QVariant initial;    // value of a new record
    QString caption;     // for getFieldCaption and the presenters
    bool visible = true; // getFieldVisible
};

struct RecordTable
{
    QString name;
    QVector<RecordField> fields; // in the order of the field enumeration
    QVector<int> key;            // field numbers that identify a row (may be empty: no key)
    bool autoKey = false;        // single integer key numbered by the database when 0 on DBAdd

    const RecordField* field(int number) const;
    int indexOf(int number) const; // -1 when the number is not a field

    // The values of a new record, made once: records are made in loops.
    // Fields must not change once a record of the table exists.
    const QVariantList& initialValues() const;
    mutable std::shared_ptr<const QVariantList> initialCache = nullptr;
};

namespace RecordValue {
// Converts v to the field's type; Null/invalid gives the type's default.
// ok is false when a non-empty value does not convert (e.g. "abc" for Int).
QVariant normalise(FieldType type, const QVariant& v, bool* ok = nullptr);
// The value as it is bound to a statement for this engine.
QVariant toDatabase(FieldType type, const QVariant& v, const QSqlDatabase& db);
// A time given as text, in the layout SQLite keeps ("yyyy-MM-dd HH:mm:ss.zzz"),
// without going through the local time zone: the text normalise and
// toDatabase give on SQLite for a text with the seconds (a time the local
// clocks skip stays as written); a null text for anything else.
QString storedTimeText(const QVariant& v);
} // namespace RecordValue

class cRecordBase
{
public:
    explicit cRecordBase(const RecordTable& table);
    virtual ~cRecordBase();
    cRecordBase(const cRecordBase&) = default;
    cRecordBase& operator=(const cRecordBase&) = default;

    const RecordTable& table() const { return *m_table; }

    // The field's value in its own type; an unknown number gives an empty text.
    QVariant GetFieldValue(int number) const;
    QVariant value(int number) const { return GetFieldValue(number); }
    // Stores the value converted to the field's type and marks the field
    // changed. False (nothing stored) for an unknown number or a value that
    // does not convert.
    bool setValue(int number, const QVariant& v);

    bool isChanged(int number) const;
    bool hasChanges() const { return m_changed.count(true) > 0; }
    void markClean();

    // Current values of the key fields.
    QVariantList keyValues() const;
    // Key of the row this record was read from or last written to; empty
    // while the record has never met the database. DBUPdate addresses it.
    QVariantList storedKey() const { return m_storedKey; }
    void setStoredKey(const QVariantList& key) { m_storedKey = key; }

    // Fills every field from the current row of q (columns in table order)
    // and makes the record clean, naming that row. False when a value does
    // not convert; the fields before it keep their new values.
    bool readRow(const QSqlQuery& q, QString* error);

private:
    const RecordTable* m_table;
    QVariantList m_values;
    QBitArray m_changed;
    QVariantList m_storedKey;
};
