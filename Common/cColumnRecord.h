#pragma once

// A record whose properties are addressed by column name: the base of the
// business and dictionary records, whose field n is column n of their
// table. The QOV_* macros below declare one property per column:
//
//   class cThing : public cColumnRecord
//   {
//   public:
//       cThing() : cColumnRecord(Schema::recordTable(QStringLiteral("dd_Thing"))) {}
//       QOV_TEXT(Name)      // QString Name() const; void setName(const QString&)
//       QOV_MONEY(Price)    // Currency Price() const; void setPrice(Currency)
//   };

#include "cRecordBase.h"
#include "Currency.h"

#include <QDateTime>

class cColumnRecord : public cRecordBase
{
public:
    using cRecordBase::cRecordBase;

    // The field number of a column (case-insensitive, quotes ignored); 0
    // for a column the table does not have.
    int fieldNumber(const char* column) const;

    QString text(const char* column) const { return value(fieldNumber(column)).toString(); }
    int integer(const char* column) const { return value(fieldNumber(column)).toInt(); }
    bool flag(const char* column) const { return value(fieldNumber(column)).toBool(); }
    Currency money(const char* column) const { return Currency::fromVariant(value(fieldNumber(column))); }
    QDateTime time(const char* column) const { return value(fieldNumber(column)).toDateTime(); }
    // False (nothing stored) for an unknown column or a value that does not convert.
    bool put(const char* column, const QVariant& v) { return setValue(fieldNumber(column), v); }
    bool putMoney(const char* column, Currency c) { return put(column, QVariant::fromValue(c)); }
};

#define QOV_COLUMN_PROPERTY(Type, Arg, N, Getter, Setter)                                                    \
    Type N() const                                                                                           \
    {                                                                                                        \
        return Getter(#N);                                                                                   \
    }                                                                                                        \
    void set##N(Arg v)                                                                                       \
    {                                                                                                        \
        Setter(#N, v);                                                                                       \
    }
#define QOV_TEXT(N) QOV_COLUMN_PROPERTY(QString, const QString&, N, text, put)
#define QOV_INT(N) QOV_COLUMN_PROPERTY(int, int, N, integer, put)
#define QOV_BOOL(N) QOV_COLUMN_PROPERTY(bool, bool, N, flag, put)
#define QOV_MONEY(N) QOV_COLUMN_PROPERTY(Currency, Currency, N, money, putMoney)
#define QOV_TIME(N) QOV_COLUMN_PROPERTY(QDateTime, const QDateTime&, N, time, put)
