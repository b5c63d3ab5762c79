// Dishes and the dictionary the ordering screens read. Field numbers used
// by list conditions are column positions; new columns go at the end.
#include "Schema.h"

namespace Schema::detail {

// Appends the dish tables and the ordering-screen dictionary to the list. Each definition only
// lists its columns and indexes; the tables themselves are created elsewhere in the schema.
void addMenuTables(QList<TableDef>& t)
{
    // DepartID here is the code that mn_MenuType stores in its field 3, where it is covered by the
    // index "depart".
    t << TableDef{"mn_Department",
                  "DepartID code pk, DepartName name, EnglishName name, ListIndex int, Remark text",
                  {}};
    // 1 MenuTypeID, 3 DepartID, 5 ListIndex.
    t << TableDef{"mn_MenuType",
                  "MenuTypeID code pk, MenuTypeName name, DepartID code, EnglishName name, ListIndex int, "
                  "Remark text",
                  {"depart(DepartID)"}};
    // 1 MenuID, 3 SpellCode, 4 MenuTypeID, 19 IsNull (sold out).
    t << TableDef{
        "mn_Menu",
        "MenuID code pk, MenuName name nn, SpellCode code, MenuTypeID code, MenuUnit name, "
        "MenuPrice1 money, MenuPrice2 money, AltPrice1 money, AltPrice2 money, IsSetMenu flag, "
        "InputPrice flag, NeedSubBill flag default:1, ShortName name, EnglishName name, ListIndex int, "
        "CostPrice money, IsStop flag, IsDiscount flag default:1, \"IsNull\" flag, ImageFile text, "
        "Remark text, ModifyTime dt",
        {"type(MenuTypeID)", "spell(SpellCode)"}};
    // 1 MenuID, 2 MenuUnitID.
    t << TableDef{
        "mn_MenuUnit",
        "MenuID code nn, MenuUnitID code nn, UnitName name, UnitPrice1 money, UnitPrice2 money, "
        "AltPrice1 money, AltPrice2 money, IsDefault flag, ListIndex int, PRIMARY KEY(MenuID, MenuUnitID)",
        {}};
    // Special types group dishes for the ordering screens, and ListIndex orders the groups.
    t << TableDef{"mn_SpecailType", "SpecailTypeID code pk, SpecailTypeName name, ListIndex int", {}};
    // A dish can sit in several special types but only once in each type, because the key pairs
    // SpecailTypeID with MenuID.
    t << TableDef{"mn_SpecailMenu",
                  "MenuID code nn, SpecailTypeID code nn, ListIndex int, PRIMARY KEY(SpecailTypeID, MenuID)",
                  {}};
    // 1 set dish, 2 dish in the set, 3 amount per set.
    t << TableDef{
        "mn_SetMenuItem",
        "SetMenuID code nn, MenuID code nn, Amount money default:1, MenuUnitID code, ListIndex int, "
        "PRIMARY KEY(SetMenuID, MenuID)",
        {}};
    // Image data is kept one row per dish, apart from mn_Menu. ImageData is a blob column, which
    // recordTable types as Text.
    t << TableDef{"mn_MenuImage", "MenuID code pk, ImageFile text, ImageData blob, ModifyTime dt", {}};
    // Cooking-way sets share their codes with the dish types they serve.
    t << TableDef{"dd_CookwaySet", "CookwaySetID code pk, CookwaySetName name, ListIndex int", {}};
    // The key pairs the set with the way, so the same CookwayID may appear in several sets with
    // its own name and price.
    t << TableDef{
        "dd_Cookway",
        "CookwaySetID code nn, CookwayID code nn, CookwayName name, CookwayPrice money, NeedAmount flag, "
        "ListIndex int, PRIMARY KEY(CookwaySetID, CookwayID)",
        {}};
    // Dish parts belong to a dish type. The same MenuPartID may repeat under different MenuTypeID
    // values.
    t << TableDef{"dd_MenuPart",
                  "MenuTypeID code nn, MenuPartID code nn, MenuPartName name, ListIndex int, "
                  "PRIMARY KEY(MenuTypeID, MenuPartID)",
                  {}};
    t << TableDef{"dd_RequestType", "RequestTypeID code pk, RequestTypeName name, ListIndex int", {}};
    // Requests are grouped by RequestTypeID, and the "type" index serves lookups of one group.
    t << TableDef{"dd_Request",
                  "RequestID code pk, RequestText name, RequestTypeID code, ListIndex int",
                  {"type(RequestTypeID)"}};
    // The taste options are five fixed columns, fields 3 to 7.
    t << TableDef{"dd_Taste",
                  "TasteID code pk, TasteName name, Option1 name, Option2 name, Option3 name, Option4 name, "
                  "Option5 name, TasteFlag int, ListIndex int",
                  {}};
    // ReasonText uses the text kind, which holds up to 255 characters, where a name column holds
    // only 100.
    t << TableDef{"dd_CancelReason", "ReasonID code pk, ReasonText text, ListIndex int", {}};
}

} // namespace Schema::detail
