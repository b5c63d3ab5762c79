#pragma once

// Enumerations of the query library, with the numbers stored clients use.

enum qelOperation
{
    qel_Equals = 1,
    qel_MoreThan = 2,
    qel_LessThan = 3,
    qel_MoreThan_Equals = 4,
    qel_LessThan_Equals = 5,
    qel_Like = 6, // the value is a literal text that the column must contain, in any letter case
    qel_UnEqusls = 7,
};

enum qelAndOr
{
    qel_And = 1,
    qel_Or = 2,
};

enum qelOrderBy
{
    qel_Asc = 1,
    qel_Desc = 2,
};

enum cQuery_Field
{
    QueryID_Long_cQuery = 1,
    ParentID_Long_cQuery = 2,
    QueryName_String_cQuery = 3,
    Title_String_cQuery = 4,
    SourceString_String_cQuery = 5,
    MergCols_Long_cQuery = 6,
    IsForder_boolean_cQuery = 7,
    ProgID_String_cQuery = 8,
    UserID_String_cQuery = 9,
};

enum cCondition_Field
{
    QueryID_Long_cCondition = 1,
    FieldName_String_cCondition = 2,
    OpreateType_Long_cCondition = 3,
    DefaultValue_String_cCondition = 4,
    LableCaption_String_cCondition = 5,
    ControlType_Long_cCondition = 6,
    ControlWidth_Long_cCondition = 7,
    ComboString_String_cCondition = 8,
};
