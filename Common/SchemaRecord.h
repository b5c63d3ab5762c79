#pragma once

#include "cRecordBase.h"

#include <QString>

namespace Schema {

// The record description of a schema table: one field per column in column
// order (field n = column n), types from the column kinds, the primary key,
// defaults as initial values. Built once per table and kept for the run;
// an unknown table gives a description without fields.
const RecordTable& recordTable(const QString& table);

// The field type of a column kind (money -> Money, flag -> Bool ...).
FieldType fieldTypeOfKind(const QString& kind);

} // namespace Schema
