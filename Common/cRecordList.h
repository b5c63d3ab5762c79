#pragma once

// The list side of the record template: an ordered list of records with
// optional text keys, the data operations over one table and a small
// builder for filtered, ordered selects.
//
//   class cThings : public cRecordList<cThing>
//   {
//   public:
//       cThings() : cRecordList(thingTable()) { setDatabase(gConnection); }
//       bool LoadByName(const QString& n) { return loadBy(Name_String_cThing, n); }
//   };
//
//   cThings list;
//   list.AddCondition(Name_String_cThing, RecordOp::Like, "ab");   // contains "ab", % and _ literal
//   list.AddCondition(ThingID_Long_cThing, RecordOp::MoreThan, 10, RecordJoin::Or);
//   list.AddOrder(ThingID_Long_cThing, RecordOrder::Desc);
//   if (list.Query())
//       for (const auto& t : list) ...;
//   auto t = std::make_shared<cThing>();
//   t->setThingID(list.GetNextID().toInt());
//   list.DBAdd(*t);           // inserts every column
//   t->setName("x");
//   list.DBUPdate(*t);        // writes Name only; false when no row has t's stored key
//
// Rules every list keeps:
// - every value is a bound parameter; a Like value is a literal text that a
//   row's column must contain (case-insensitive, % and _ match themselves);
// - terms are parenthesised and joined left to right: A, OR B, AND C is
//   ((A OR B) AND C); the joining word of the first term is ignored;
// - a field, operator or joining number out of range is refused (false,
//   lastError) and leaves the pending terms as they were;
// - DBDel without a pending condition deletes nothing and fails;
// - DBUPdate, DBDelByKey and DBDelByKeys fail when no row matched;
// - GetNextID hands out each ID once, also to two clients at the same time
//   (a counter row per table in sys_NextID, never below the table's MAX).
// Failures return false (GetNextID: an empty text) and call reportError,
// which stores lastError(); subclasses override it to log.

#include "cRecordBase.h"

#include <QSqlDatabase>
#include <QStringList>

#include <memory>
#include <vector>

// Numbers as the query library's enumerations give them.
namespace RecordOp {
enum : int
{
    Equals = 1,
    MoreThan = 2,
    LessThan = 3,
    MoreThan_Equals = 4,
    LessThan_Equals = 5,
    Like = 6,
    UnEquals = 7
};
}
namespace RecordJoin {
enum : int
{
    And = 1,
    Or = 2
};
}
namespace RecordOrder {
enum : int
{
    Asc = 1,
    Desc = 2
};
}

namespace RecordSql {
// "=", ">", "<", ">=", "<=", "like", "<>" for 1-7, else "".
QString operatorText(int op);
// A text without a leading "key_" (any letter case).
QString stripKeyPrefix(const QString& text);
// Items each ended by the character with code 1; text after the last one is dropped.
QStringList splitKeys(const QString& list);
// The next free integer key of table.key (single column) as text padded with
// zeros to len digits; empty text and *error on failure.
QString nextID(const QSqlDatabase& db, const RecordTable& table, int len, QString* error);
// Reads the row whose key is key into rec. 1 read, 0 no such row, -1 failure (*error).
int loadByKey(const QSqlDatabase& db, cRecordBase& rec, const QVariantList& key, QString* error);
} // namespace RecordSql

class cRecordListBase
{
public:
    explicit cRecordListBase(const RecordTable& table);
    virtual ~cRecordListBase();

    const RecordTable& table() const { return *m_table; }

    // The connection the operations run on (setDatabase, or the subclass's own).
    virtual QSqlDatabase database() const { return m_db; }
    void setDatabase(const QSqlDatabase& db) { m_db = db; }

    // --- the item list (no database) ---
    int Count() const { return int(m_items.size()); }
    // 1-based position; nullptr outside 1..Count.
    std::shared_ptr<cRecordBase> itemAt(int position) const;
    // nullptr when no item has that key.
    std::shared_ptr<cRecordBase> itemByKey(const QString& key) const;
    // Appends (or inserts before/after a 1-based position, 0 = not given).
    // False when the key is already in the list or the item is null.
    bool addItem(std::shared_ptr<cRecordBase> item, const QString& key = {}, int before = 0, int after = 0);
    bool Remove(int position);
    bool Remove(const QString& key);
    void clearItems() { m_items.clear(); }

    // --- data operations ---
    bool DBAdd(cRecordBase& rec);
    bool DBUPdate(cRecordBase& rec);
    bool DBDelByKey(const QVariantList& key);
    // Items in the form splitKeys reads: each holds the key's columns, each
    // piece ended by the character with code 1. All rows or none are deleted.
    bool DBDelByKeys(const QStringList& items);
    bool DBDel();
    bool Query();
    bool ReQuery();
    bool AddCondition(int field, int op, const QVariant& value, int andOr = RecordJoin::And);
    bool AddOrder(int field, int order = RecordOrder::Asc);
    // A row's column begins with the literal text value (any letter case;
    // % and _ match themselves): a code typed digit by digit.
    bool AddPrefixCondition(int field, const QString& value, int andOr = RecordJoin::And);
    // AddCondition(field, Equals, value) then Query.
    bool loadBy(int field, const QVariant& value);
    QString GetNextID(int len = 1);

    // Drops pending conditions and order terms.
    void clearPending();
    bool hasPendingCondition() const { return !m_terms.empty(); }
    // The WHERE and ORDER BY text the next Query would run (for tests and logs).
    QString pendingSql() const;

    // --- field metadata ---
    QString getFieldName(int field) const;
    QString getFieldCaption(int field) const;
    int getFieldCount() const { return int(m_table->fields.size()); }
    bool getFieldVisible(int field) const;

    QString lastError() const { return m_lastError; }

protected:
    virtual std::shared_ptr<cRecordBase> newRecord() const = 0;
    // Called once per failed operation with the member's name.
    virtual void reportError(const char* member, const QString& message, int code);
    std::vector<std::shared_ptr<cRecordBase>>& items() { return m_items; }
    const std::vector<std::shared_ptr<cRecordBase>>& items() const { return m_items; }

private:
    struct Term
    {
        QString sql;
        QVariantList values;
        int join;
    };
    struct Bound
    {
        QString sql;
        QVariantList values;
    };
    bool fail(const char* member, const QString& message, int code = 5);
    bool failSql(const char* member, const QString& what, const class QSqlQuery& q);
    Bound whereClause() const;
    bool runSelect(const char* member, const QString& sql, const QVariantList& values);
    QString selectList() const;
    QString keyWhere(QVariantList* values, const QVariantList& key, bool* ok) const;

    const RecordTable* m_table;
    QSqlDatabase m_db;
    std::vector<std::shared_ptr<cRecordBase>> m_items;
    QStringList m_keys; // parallel to m_items; empty text = no key
    std::vector<Term> m_terms;
    QStringList m_order;
    QString m_rememberedSql;
    QVariantList m_rememberedValues;
    QString m_lastError;
};

template <class T> class cRecordList : public cRecordListBase
{
public:
    using cRecordListBase::cRecordListBase;

    std::shared_ptr<T> Item(int position) const { return std::static_pointer_cast<T>(itemAt(position)); }
    std::shared_ptr<T> Item(const QString& key) const { return std::static_pointer_cast<T>(itemByKey(key)); }
    bool Add(std::shared_ptr<T> item, const QString& key = {}, int before = 0, int after = 0)
    {
        return addItem(std::move(item), key, before, after);
    }

    class const_iterator
    {
    public:
        using It = std::vector<std::shared_ptr<cRecordBase>>::const_iterator;
        explicit const_iterator(It it) : m_it(it) {}
        std::shared_ptr<T> operator*() const { return std::static_pointer_cast<T>(*m_it); }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_it != o.m_it; }
        bool operator==(const const_iterator& o) const { return m_it == o.m_it; }

    private:
        It m_it;
    };
    const_iterator begin() const { return const_iterator(items().begin()); }
    const_iterator end() const { return const_iterator(items().end()); }

protected:
    std::shared_ptr<cRecordBase> newRecord() const override { return std::make_shared<T>(); }
};
