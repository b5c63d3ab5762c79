/*
 * Fills a database with a generated restaurant of the sizes a Sizes asks for. Load checks the
 * sizes first. Loader::run then loads the demo data, replaces the demo's floor, menu and members
 * inside one transaction, and writes settled bills in transactions of billsPerTransaction bills
 * each, timing the three stages into a Report. Every generated row goes through BatchInsert, which
 * groups rows per INSERT on PostgreSQL and sends one row per statement otherwise. A single mt19937
 * seeded from Sizes::seed makes every random choice, and the lists of areas, tables, types, dishes
 * and members built by the earlier steps are what the bills draw from.
 */
#include "ScaleRestaurant.h"

#include "BillSums.h"
#include "CControl.h"
#include "CSetting.h"
#include "Currency.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <random>

namespace ScaleRestaurant {

namespace {

// Many rows per INSERT on a server: one round trip carries a whole batch.
// The statement for a full batch is prepared once; the rest of a table goes
// through a statement of its own size at the end. SQLite has no round trip,
// and its driver looks every parameter up by position in a list as long as
// the statement's parameters: one row a statement is fastest there.
class BatchInsert
{
public:
    // Rows per statement are rowsPerStatement on PostgreSQL and 1 on any other connection. For
    // example, 450 rows at 200 go as two full statements from add and 50 rows from flush.
    BatchInsert(QSqlDatabase& db, const QString& table, const QStringList& columns,
                int rowsPerStatement = 200)
        : m_db(db), m_table(table), m_columns(columns),
          m_rows(SqlDialect::isPostgres(db) ? rowsPerStatement : 1)
    {
    }

    // Queues the row and runs the shared full-size statement once m_rows rows are pending. That
    // statement is prepared on first need and reused for each later full batch. A false return
    // leaves the reason in error().
    bool add(const QVariantList& row)
    {
        Q_ASSERT(row.size() == m_columns.size());
        m_pending << row;
        ++m_count;
        if (m_pending.size() < m_rows) return true;
        if (!m_full) {
            m_full = std::make_unique<QSqlQuery>(m_db);
            if (!m_full->prepare(statement(m_rows))) return fail(*m_full);
        }
        return run(*m_full);
    }

    // Sends the remainder with a statement prepared for exactly that many rows. Rows added after
    // the last full batch reach the database only through this call. With nothing pending it
    // returns true without a query.
    bool flush()
    {
        if (m_pending.isEmpty()) return true;
        QSqlQuery q(m_db);
        if (!q.prepare(statement(int(m_pending.size())))) return fail(q);
        return run(q);
    }

    // Message of the last failure, prefixed with the table name.
    QString error() const { return m_error; }
    // Rows accepted by add, including rows still waiting in m_pending.
    qint64 count() const { return m_count; }

private:
    // For columns a, b, c and 2 rows this builds "INSERT INTO t (a, b, c) VALUES (?, ?, ?), (?, ?,
    // ?)".
    QString statement(int rows) const
    {
        QString one = QStringLiteral("(?");
        for (int i = 1; i < m_columns.size(); ++i)
            one += QStringLiteral(", ?");
        one += QLatin1Char(')');
        QStringList values;
        for (int r = 0; r < rows; ++r)
            values << one;
        QStringList cols;
        // Only a column that is a keyword is quoted: quoted names are case-sensitive.
        for (const QString& c : m_columns)
            cols << (c == QLatin1String("IsNull") ? SqlDialect::quoteIdent(c) : c);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(m_table, cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }

    // Binds row after row, so the value in column c of pending row r lands at position r * columns
    // + c. The queue is cleared before exec, so a failed batch is not retried.
    bool run(QSqlQuery& q)
    {
        int i = 0;
        for (const QVariantList& row : std::as_const(m_pending))
            for (const QVariant& v : row)
                q.bindValue(i++, v);
        m_pending.clear();
        if (!q.exec()) return fail(q);
        return true;
    }

    bool fail(const QSqlQuery& q)
    {
        m_error = QStringLiteral("%1: %2").arg(m_table, q.lastError().text());
        return false;
    }

    // Held by reference: the database object must outlive the BatchInsert.
    QSqlDatabase& m_db;
    QString m_table;
    QStringList m_columns;
    int m_rows;
    QList<QVariantList> m_pending;
    // Reused for every full batch; a partial batch gets its own query in flush.
    std::unique_ptr<QSqlQuery> m_full;
    QString m_error;
    qint64 m_count = 0;
};

struct Area
{
    QString id, name;
    // Copied into each of the area's tables. For private rooms it is raw 1000, which is 0.10 on
    // the scale the .50 note below shows (5000 raw = 0.50).
    Currency serviceRate;
};

struct Table
{
    QString id, name, areaID;
    // Overwritten by floor() with an even number from 2 to 12. Bills draw their head count from 1
    // up to this value.
    int people = 4;
    // Index into m_areas; bills use it to find the area's service rate.
    int area = 0;
};

struct Department
{
    QString id, name;
};

struct DishType
{
    QString id, name;
    // Index into m_departments.
    int department = 0;
};

struct Dish
{
    QString id, name, unit;
    // Index into m_types. The price fields are zero when a dish has no member price.
    int type = 0;
    Currency price, memberPrice;
    bool setMenu = false;
};

struct Member
{
    QString id, cardID, name;
};

// Words the names are made of, with their spelling codes (first letters of
// the pinyin), so that a search by code finds dishes as in a real menu.
struct Word
{
    const char* text;
    const char* code;
};
// Twenty ways and 25 foods give 500 distinct names before a round number is appended. The codes
// are not unique (GB stands for two ways), so a code search can match several dishes.
const Word kWays[] = {{"红烧", "HS"}, {"清蒸", "QZ"}, {"干煸", "GB"}, {"爆炒", "BC"}, {"香煎", "XJ"},
                      {"白灼", "BZ"}, {"酱爆", "JB"}, {"椒盐", "JY"}, {"蒜蓉", "SR"}, {"鱼香", "YX"},
                      {"麻辣", "ML"}, {"糖醋", "TC"}, {"宫保", "GB"}, {"油焖", "YM"}, {"铁板", "TB"},
                      {"水煮", "SZ"}, {"黑椒", "HJ"}, {"豉汁", "CZ"}, {"姜葱", "JC"}, {"卤水", "LS"}};
const Word kFoods[] = {{"牛肉", "NR"}, {"鸡丁", "JD"}, {"排骨", "PG"}, {"鲈鱼", "LY"}, {"虾仁", "XR"},
                       {"豆腐", "DF"}, {"茄子", "QZ"}, {"鸭胸", "YX"}, {"羊排", "YP"}, {"鱿鱼", "YY"},
                       {"猪肚", "ZD"}, {"菜心", "CX"}, {"扇贝", "SB"}, {"鸡翼", "JY"}, {"五花肉", "WHR"},
                       {"田鸡", "TJ"}, {"黄鳝", "HS"}, {"带子", "DZ"}, {"芦笋", "LS"}, {"蘑菇", "MG"},
                       {"生蚝", "SH"}, {"鹅肝", "EG"}, {"牛蛙", "NW"}, {"鱼片", "YP"}, {"腰花", "YH"}};
// Eight names. Department 9 and later reuse them with a number appended.
const char* const kDepartments[] = {"中厨",   "点心部", "酒水部", "烧腊部",
                                    "凉菜部", "海鲜部", "面点部", "西厨"};
const char* const kTypeKinds[] = {"热菜", "凉菜", "汤羹", "小炒", "蒸菜",
                                  "煲仔", "烧味", "面食", "甜品", "饮品"};
const char* const kUnits[] = {"份", "例", "只", "斤", "碟", "煲", "笼", "瓶"};
const char* const kSurnames[] = {"陈", "林", "黄", "张", "李", "王", "吴", "刘", "蔡", "杨",
                                 "郑", "许", "何", "罗", "梁", "谢", "周", "冯", "邓", "曾"};

// Element count of a built-in array, as an int and known at compile time.
template <typename T, size_t N> constexpr int count(const T (&)[N])
{
    return int(N);
}

// Millisecond text form of a time, as written to every time column here.
QString dateTime(const QDateTime& t)
{
    // As the server writes times (SqlDialect::nowExpression).
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Used once per Load. Its lists fill in the order floor, menu, members, and bills reads all of
// them.
class Loader
{
public:
    Loader(QSqlDatabase& db, const Sizes& s, const QString& pictureFolder)
        : m_db(db), m_s(s), m_pictures(pictureFolder), m_rng(s.seed)
    {
    }

    bool run(const QString& demoFile, Report& report);
    QString error;

private:
    // Uniform from 0 to n - 1, and n must be at least 1. Every call advances the one generator, so
    // changing the order or number of calls changes all later data for the same seed.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }
    // True when a draw from 0 to 99 falls below percent; chance(30) holds for 30 of the 100
    // values.
    bool chance(int percent) { return pick(100) < percent; }
    // Keeps the message and returns false, so any step can end with return fail(...).
    bool fail(const QString& e)
    {
        error = e;
        return false;
    }
    bool exec(const QString& sql, const QVariantList& values = {});
    bool begin();
    bool commit();
    // These two turn a BatchInsert failure into the loader's error and a false return.
    bool flush(BatchInsert& b) { return b.flush() || fail(b.error()); }
    bool add(BatchInsert& b, const QVariantList& row) { return b.add(row) || fail(b.error()); }

    bool dropDemoFloorAndMenu();
    bool floor();
    bool menu();
    bool pictures();
    bool members();
    bool bills(Report& report);

    QSqlDatabase& m_db;
    // A copy of the sizes, already checked by checkSizes.
    Sizes m_s;
    // Folder for picture files; empty means pictures are stored only in the database.
    QString m_pictures;
    std::mt19937 m_rng;
    QList<Area> m_areas;
    QList<Table> m_tables;
    QList<Department> m_departments;
    QList<DishType> m_types;
    QList<Dish> m_dishes;
    QList<int> m_orderable; // dishes a bill line takes (no set menus)
    QList<Member> m_members;
};

// Prepares and binds by position. The error message carries only the first 80 characters of the
// SQL.
bool Loader::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql)) return fail(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) return fail(QStringLiteral("%1: %2").arg(sql.left(80), q.lastError().text()));
    return true;
}

bool Loader::begin()
{
    QString e;
    if (!SqlDialect::beginTransaction(m_db, &e)) return fail(e);
    // Plans made while the tables were empty would scan them whole later.
    SqlDialect::planEachExecution(m_db);
    return true;
}

// The error text is read before the rollback, which could otherwise replace the connection's last
// error.
bool Loader::commit()
{
    if (m_db.commit()) return true;
    const QString e = m_db.lastError().text();
    m_db.rollback();
    return fail(e);
}

// Three timed stages. The demo is loaded on its own. The dictionary steps share one transaction
// that is rolled back whole on any failure. Bills commit batch by batch, so a failure there keeps
// the batches already committed.
bool Loader::run(const QString& demoFile, Report& report)
{
    QElapsedTimer t;
    t.start();
    if (!Schema::LoadDemoData(m_db, demoFile, &error)) return false;
    report.msDemo = t.restart();
    if (!begin()) return false;
    if (!dropDemoFloorAndMenu() || !floor() || !menu() || !pictures() || !members()) {
        m_db.rollback();
        return false;
    }
    if (!commit()) return false;
    report.msDictionary = t.restart();
    if (!bills(report)) return false;
    report.msBills = t.elapsed();
    return true;
}

// The demo's floor, menu and members give way to the generated ones; its
// users, rights, printers, pay subjects, accounts and settings stay.
bool Loader::dropDemoFloorAndMenu()
{
    // Tables whose rows name another table's IDs come first: type assignments before areas and
    // types, cards before members.
    for (const char* table : {"dd_TypeAssign", "tb_Table", "tb_TableArea", "mn_SetMenuItem", "mn_SpecailMenu",
                              "mn_MenuUnit", "mn_MenuImage", "mn_Menu", "mn_MenuType", "mn_Department",
                              "sys_SentRight", "mb_MemberCard", "mb_Member"})
        if (!exec(QStringLiteral("DELETE FROM ") + QLatin1String(table))) return false;
    return true;
}

QString areaCode(int i)
{
    // Index 0 to 25 gives A to Z, and from 26 on "Z" plus two digits, so 26 gives Z26. This keeps
    // the 27th code distinct from the 26th.
    return i < 26 ? QString(QChar('A' + i)) : QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0'));
}

bool Loader::floor()
{
    BatchInsert areas(m_db, QStringLiteral("tb_TableArea"),
                      {"TableAreaID", "TableAreaName", "ListIndex", "ServiceRate"});
    for (int i = 0; i < m_s.areas; ++i) {
        // Every other area is a floor of private rooms with a service charge.
        const bool rooms = i % 2 == 1;
        Area a{areaCode(i), QStringLiteral("%1%2区").arg(rooms ? "包房" : "大厅").arg(i + 1),
               rooms ? Currency::fromRaw(1000) : Currency()};
        m_areas << a;
        if (!add(areas, {a.id, a.name, i + 1, a.serviceRate.toVariant()})) return false;
    }
    if (!flush(areas)) return false;

    BatchInsert tables(m_db, QStringLiteral("tb_Table"),
                       {"TableID", "TableName", "PeopleCount", "TableAreaID", "TableState", "BookState",
                        "IsChecked", "ServiceRate", "DiscountID", "ListIndex", "IsStop", "Remark"});
    // Tables are dealt to areas in turn, each numbered within its area. With 3 areas, tables 0, 3
    // and 6 become A01, A02 and A03.
    QList<int> inArea(m_s.areas, 0);
    for (int i = 0; i < m_s.tables; ++i) {
        const int a = i % m_s.areas;
        const int n = ++inArea[a];
        const Area& area = m_areas[a];
        Table t{QStringLiteral("%1%2").arg(area.id).arg(n, 2, 10, QLatin1Char('0')),
                QStringLiteral("%1%2号").arg(area.name).arg(n), area.id, 2 + 2 * pick(6), a};
        m_tables << t;
        if (!add(tables, {t.id, t.name, t.people, t.areaID, 0, 0, 0, area.serviceRate.toVariant(), QString(),
                          i + 1, 0, QString()}))
            return false;
    }
    return flush(tables);
}

bool Loader::menu()
{
    BatchInsert departs(m_db, QStringLiteral("mn_Department"),
                        {"DepartID", "DepartName", "EnglishName", "ListIndex", "Remark"});
    for (int i = 0; i < m_s.departments; ++i) {
        // The first eight departments take the names as they are. For later ones, the name repeats
        // with a number: department index 8 gives the first name plus 2, index 17 the second name
        // plus 3.
        const int k = i % count(kDepartments);
        Department d{QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                     i < count(kDepartments) ? QString::fromUtf8(kDepartments[k])
                                             : QStringLiteral("%1%2")
                                                   .arg(QString::fromUtf8(kDepartments[k]))
                                                   .arg(i / count(kDepartments) + 1)};
        m_departments << d;
        if (!add(departs, {d.id, d.name, QStringLiteral("Department %1").arg(i + 1), i + 1, QString()}))
            return false;
    }
    if (!flush(departs)) return false;

    // Type codes from 101 on, so the demo's cooking-way sets (101, 103, 201)
    // serve the types of the same codes.
    BatchInsert types(m_db, QStringLiteral("mn_MenuType"),
                      {"MenuTypeID", "MenuTypeName", "DepartID", "EnglishName", "ListIndex", "Remark"});
    for (int i = 0; i < m_s.dishTypes; ++i) {
        // Type IDs run from 101 up, and types are dealt to departments in turn.
        DishType t{
            QString::number(101 + i),
            QStringLiteral("%1%2").arg(QString::fromUtf8(kTypeKinds[i % count(kTypeKinds)])).arg(i + 1),
            i % m_s.departments};
        m_types << t;
        if (!add(types, {t.id, t.name, m_departments[t.department].id, QStringLiteral("Type %1").arg(i + 1),
                         i + 1, QString()}))
            return false;
    }
    if (!flush(types)) return false;

    BatchInsert dishes(m_db, QStringLiteral("mn_Menu"),
                       {"MenuID",     "MenuName",    "SpellCode", "MenuTypeID", "MenuUnit",   "MenuPrice1",
                        "MenuPrice2", "AltPrice1",   "AltPrice2", "IsSetMenu",  "InputPrice", "NeedSubBill",
                        "ShortName",  "EnglishName", "ListIndex", "CostPrice",  "IsStop",     "IsDiscount",
                        "IsNull",     "ImageFile",   "Remark"});
    BatchInsert units(m_db, QStringLiteral("mn_MenuUnit"),
                      {"MenuID", "MenuUnitID", "UnitName", "UnitPrice1", "UnitPrice2", "AltPrice1",
                       "AltPrice2", "IsDefault", "ListIndex"});
    BatchInsert sets(m_db, QStringLiteral("mn_SetMenuItem"),
                     {"SetMenuID", "MenuID", "Amount", "MenuUnitID", "ListIndex"});
    // Pictures go to dishes spread over the whole menu.
    const int pictureEvery = m_s.pictures > 0 ? qMax(1, m_s.dishes / m_s.pictures) : 0;
    int withPicture = 0;
    for (int i = 0; i < m_s.dishes; ++i) {
        // The way cycles fastest and the food changes every 20 dishes. For dish 523 that is way 3,
        // food 1 and round 1, so the name gets a 2 appended.
        const Word& way = kWays[i % count(kWays)];
        const Word& food = kFoods[(i / count(kWays)) % count(kFoods)];
        const int round = i / (count(kWays) * count(kFoods));
        Dish d;
        d.id = QStringLiteral("%1").arg(10001 + i);
        // Dealt in turn; checkSizes ensures at least four dishes per type.
        d.type = i % m_s.dishTypes;
        d.unit = QString::fromUtf8(kUnits[i % count(kUnits)]);
        d.name = QString::fromUtf8(way.text) + QString::fromUtf8(food.text);
        if (round > 0) d.name += QString::number(round + 1);
        const QString code = QLatin1String(way.code) + QLatin1String(food.code);
        // Whole prices from 8 to 197; 30 in 100 of them get .50 added.
        d.price = Currency(8 + pick(190));
        if (chance(30)) d.price += Currency::fromRaw(5000); // .50
        // For 60 in 100 dishes the member price is the price times 0.9 (raw 9000), rounded by
        // Currency::rounded(1); the rest have none.
        d.memberPrice = chance(60) ? (d.price * Currency::fromRaw(9000)).rounded(1) : Currency();
        // One dish in a hundred is a set menu of three dishes listed before it.
        d.setMenu = i >= 3 && i % 100 == 99;
        QString image;
        if (pictureEvery > 0 && withPicture < m_s.pictures && i % pictureEvery == 0) {
            image = QStringLiteral("pics/%1.png").arg(d.id);
            ++withPicture;
        }
        m_dishes << d;
        if (!d.setMenu) m_orderable << i;
        // Cost price is the price times 0.35 (raw 3500), rounded by Currency::rounded(2).
        if (!add(dishes, {d.id,
                          d.name,
                          code,
                          m_types[d.type].id,
                          d.unit,
                          d.price.toVariant(),
                          d.memberPrice.toVariant(),
                          Currency().toVariant(),
                          Currency().toVariant(),
                          int(d.setMenu),
                          0,
                          1,
                          d.name.left(4),
                          QStringLiteral("Dish %1").arg(i + 1),
                          i + 1,
                          (d.price * Currency::fromRaw(3500)).rounded(2).toVariant(),
                          0,
                          1,
                          0,
                          image,
                          QString()}))
            return false;
        // Every dish has unit 01 as its default, priced at its own price and member price.
        if (!add(units, {d.id, QStringLiteral("01"), d.unit, d.price.toVariant(), d.memberPrice.toVariant(),
                         Currency().toVariant(), Currency().toVariant(), 1, 1}))
            return false;
        // Every tenth dish also gets a large unit 02 at 1.5 times the price (raw 15000), rounded
        // by Currency::rounded(0), listed second and not default.
        if (i % 10 == 0 && !d.setMenu) {
            const Currency big = (d.price * Currency::fromRaw(15000)).rounded(0);
            if (!add(units, {d.id, QStringLiteral("02"), QStringLiteral("大份"), big.toVariant(),
                             Currency().toVariant(), Currency().toVariant(), Currency().toVariant(), 0, 2}))
                return false;
        }
        // The set's three items are the dishes at indices i - 1, i - 2 and i - 3, one each, in
        // unit 01.
        if (d.setMenu)
            for (int k = 1; k <= 3; ++k)
                if (!add(sets, {d.id, m_dishes[i - k].id, Currency(1).toVariant(), QStringLiteral("01"), k}))
                    return false;
    }
    if (!flush(dishes) || !flush(units) || !flush(sets)) return false;

    // Kitchen routing: every area and type to its department's target (the
    // demo's three: kitchen, dim sum, bar).
    BatchInsert assign(m_db, QStringLiteral("dd_TypeAssign"), {"TableAreaID", "MenuTypeID", "TargetID"});
    for (const Area& a : std::as_const(m_areas))
        for (const DishType& t : std::as_const(m_types))
            if (!add(assign, {a.id, t.id, QStringLiteral("0%1").arg(t.department % 3 + 1)})) return false;
    if (!flush(assign)) return false;

    // Free dishes: the demo's rule, on the new menu.
    for (const char* user : {"admin", "1001"})
        if (!exec(QStringLiteral("INSERT INTO sys_SentRight (UserID, MenuID) SELECT ?, MenuID FROM mn_Menu"),
                  {QString::fromLatin1(user)}))
            return false;
    BatchInsert special(m_db, QStringLiteral("mn_SpecailMenu"), {"MenuID", "SpecailTypeID", "ListIndex"});
    // Up to 20 special dishes, taken at positions i * 7 modulo the orderable count (0, 7, 14 …)
    // and alternating between special types 01 and 02.
    for (int i = 0; i < qMin(20, int(m_orderable.size())); ++i)
        if (!add(special, {m_dishes[m_orderable[i * 7 % m_orderable.size()]].id,
                           QStringLiteral("0%1").arg(i % 2 + 1), i + 1}))
            return false;
    return flush(special);
}

// A small picture of its own for each dish: a plate on a coloured ground.
QByteArray picture(int n)
{
    // A 96x72 PNG. The ground hue steps 37 degrees per n and the inner plate is shifted by n % 7
    // and n % 5, so neighbouring pictures differ.
    QImage img(96, 72, QImage::Format_RGB32);
    const QColor ground = QColor::fromHsv((n * 37) % 360, 90, 230);
    img.fill(ground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(18, 8, 60, 56));
    p.setBrush(QColor::fromHsv((n * 71 + 20) % 360, 200, 180));
    p.drawEllipse(QRectF(30 + n % 7, 18 + n % 5, 34, 30));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

bool Loader::pictures()
{
    // Reads back the dishes menu() gave an image file, in ID order, inside the still-open
    // dictionary transaction. Picture n is drawn for the n-th of them.
    QSqlQuery q(m_db);
    if (!q.exec(
            QStringLiteral("SELECT MenuID, ImageFile FROM mn_Menu WHERE ImageFile <> '' ORDER BY MenuID")))
        return fail(q.lastError().text());
    // With an empty folder nothing is written to disk, and only mn_MenuImage receives the
    // pictures.
    if (!m_pictures.isEmpty() && !QDir().mkpath(QDir(m_pictures).filePath(QStringLiteral("pics"))))
        return fail(QStringLiteral("cannot create %1/pics").arg(m_pictures));
    // Fifty rows per statement on PostgreSQL, since each row carries image data.
    BatchInsert images(m_db, QStringLiteral("mn_MenuImage"), {"MenuID", "ImageFile", "ImageData"}, 50);
    int n = 0;
    while (q.next()) {
        const QString id = q.value(0).toString(), file = q.value(1).toString();
        const QByteArray png = picture(n++);
        if (!add(images, {id, file, png})) return false;
        if (!m_pictures.isEmpty()) {
            // Each file is written to its stored path under the folder, for example
            // pics/10006.png.
            QFile f(QDir(m_pictures).filePath(file));
            if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size())
                return fail(QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
        }
    }
    return flush(images);
}

bool Loader::members()
{
    BatchInsert members(m_db, QStringLiteral("mb_Member"),
                        {"MemberID", "MemberName", "Sex", "Phone", "Company", "Address", "DiscountID",
                         "DiscountRate", "SumOfConsume", "SumOfIntegral", "CreateTime", "BranchID", "Remark",
                         "IsUploaded", "IsDownloaded"});
    BatchInsert cards(m_db, QStringLiteral("mb_MemberCard"),
                      {"MemberCardID", "CardNo", "MemberID", "ValidDate", "CardFee", "Balance",
                       "ConsumeCount", "ConsumeTotal", "Points", "IsLost", "IsStop", "ModifyTime",
                       "IsUploaded", "IsDownloaded"});
    // Members are created days + 30 days ago, so before the earliest bill. Cards stay valid until
    // midnight three years from today.
    const QDateTime created = QDateTime::currentDateTime().addDays(-m_s.days - 30);
    const QDateTime valid(QDate::currentDate().addYears(3), QTime(0, 0));
    for (int i = 0; i < m_s.members; ++i) {
        const bool man = i % 2 == 0;
        // The demo's card numbers stay the first ones (8000001, 8000002).
        Member m{QStringLiteral("M%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                 QStringLiteral("C%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                 QString::fromUtf8(kSurnames[i % count(kSurnames)]) + (man ? "先生" : "女士")};
        m_members << m;
        if (!add(members, {m.id, m.name, man ? "男" : "女",
                           QStringLiteral("139%1").arg(i + 1, 8, 10, QLatin1Char('0')), QString(), QString(),
                           QStringLiteral("04"), Currency::fromRaw(9000).toVariant(), Currency().toVariant(),
                           Currency().toVariant(), dateTime(created), QStringLiteral("ZD"), QString(), 1, 1}))
            return false;
        // Card balances in whole hundreds from 100 to 3000.
        const Currency balance = Currency(100 * (1 + pick(30)));
        if (!add(cards, {m.cardID, QString::number(8000001 + i), m.id, dateTime(valid),
                         Currency(20).toVariant(), balance.toVariant(), 0, Currency().toVariant(),
                         Currency().toVariant(), 0, 0, dateTime(created), 1, 1}))
            return false;
    }
    return flush(members) && flush(cards);
}

bool Loader::bills(Report& report)
{
    // The value lists built below follow these column orders position by position.
    const QStringList billColumns{
        "BillID",        "TableID",       "SubTableNo", "TableName",    "TableCaption",   "TableAreaID",
        "PeopleCount",   "OriginalID",    "DiscountID", "DiscountName", "DiscountRate",   "ServiceRate",
        "MemberID",      "MemberCardID",  "MemberName", "CreateUserID", "CreatePerson",   "CreateTime",
        "IsChecked",     "IsCheckOuting", "CheckCount", "ChargeUserID", "ChargePerson",   "CheckTime",
        "SumOfConsume",  "SumOfCookway",  "SumOfSent",  "SumOfCancel",  "SumOfService",   "SumForDiscount",
        "SumOfDiscount", "SumOfCarry",    "SumToPay",   "SumOfPaid",    "SumOfChange",    "BusinessDate",
        "PeriodName",    "WorkStationID", "AuthUserID", "Remark",       "IsNullCheckOut", "ModifyTime",
        "PriceLevel",    "PriceRate",     "ItemSeq"};
    const QStringList itemColumns{
        "BillItemID",   "BillID",        "MenuID",        "MenuName",     "MenuUnitID",   "MenuUnitName",
        "MenuTypeID",   "MenuTypeName",  "AssignID",      "AssignName",   "DepartID",     "DepartName",
        "MenuAmount",   "OnTableAmount", "CancelAmount",  "MenuPrice",    "MenuPrice2",   "CookwayPrice",
        "CookwayID",    "Cookway",       "CookwayAmount", "CreateUserID", "CreatePerson", "CreateTime",
        "ServingState", "IsSent",        "IsSubBill",     "SentAmount",   "CancelReason", "ListIndex",
        "ModifyTime"};
    const QStringList subColumns{"BillItemID", "LineNo",    "BillID",  "MenuID",       "MenuName",
                                 "MenuTypeID", "CookwayID", "Cookway", "CookwayPrice", "CookwayAmount"};
    const QStringList payColumns{"PaymentID",    "BillID",      "SubjectID",    "SubjectName",
                                 "Rate",         "Amount",      "LocalAmount",  "AccountID",
                                 "MemberCardID", "SubjectType", "CreateUserID", "CreateTime"};

    // Both are read once and shared by every bill's BillSums computation.
    const QString carry = carrySetting(m_db);
    const bool serviceOnSent = CControl(m_db).CheckControl(100);
    const QDate today = QDate::currentDate();
    const Currency nine = Currency::fromRaw(9000);
    const QString cash = QStringLiteral("人民币");
    QMap<QDate, int> perDay;
    int paymentID = 0;
    // Each batch has its own transaction and its own BatchInserts, flushed before the commit. For
    // example, 25000 bills at 10000 per transaction give batches of 10000, 10000 and 5000.
    for (int first = 0; first < m_s.bills; first += m_s.billsPerTransaction) {
        if (!begin()) return false;
        BatchInsert bills(m_db, QStringLiteral("bi_Bill"), billColumns, 100);
        BatchInsert items(m_db, QStringLiteral("bi_BillItem"), itemColumns, 200);
        BatchInsert subs(m_db, QStringLiteral("bi_SubItem"), subColumns, 200);
        BatchInsert pays(m_db, QStringLiteral("bi_BillPayment"), payColumns, 200);
        const int last = qMin(m_s.bills, first + m_s.billsPerTransaction);
        for (int b = first; b < last; ++b) {
            // Oldest first, evenly over the days, at lunch or at dinner.
            const QDate day = today.addDays(-m_s.days + qint64(b) * m_s.days / m_s.bills);
            const bool lunch = chance(40);
            // Lunch bills open between 11:00 and 13:59, dinner bills between 17:00 and 21:59.
            const QTime opened(lunch ? 11 + pick(3) : 17 + pick(5), pick(60), pick(60));
            const QDateTime createTime(day, opened);
            // Each bill is settled 20 to 110 minutes after it opens.
            const QDateTime checkTime = createTime.addSecs(1200 + pick(5400));
            // The bill ID is the day plus a four-digit count within that day, for example 202x0314
            // followed by 0007. perDay also feeds sys_Serial at the end.
            const int n = ++perDay[day];
            const QString billID = day.toString(QStringLiteral("yyyyMMdd")) +
                                   QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            const Table& table = m_tables[pick(m_tables.size())];
            const Area& area = m_areas[table.area];
            // Fifteen in 100 bills go to a random member when there are any. Only bills without a
            // member can get the 0.9 discount.
            const Member* member =
                chance(15) && !m_members.isEmpty() ? &m_members[pick(m_members.size())] : nullptr;
            const bool discounted = !member && chance(10);
            BillSums::Rates rates;
            rates.hasMember = member != nullptr;
            rates.serviceRate = area.serviceRate;
            rates.discountRate = discounted ? nine : Currency(1);
            rates.serviceOnSent = serviceOnSent;
            rates.carrySetting = carry;

            // Two to ten lines per bill.
            const int lineCount = 2 + pick(9);
            QList<BillSums::Line> lines;
            Currency cookway;
            for (int l = 1; l <= lineCount; ++l) {
                const Dish& d = m_dishes[m_orderable[pick(m_orderable.size())]];
                const DishType& type = m_types[d.type];
                const Department& depart = m_departments[type.department];
                BillSums::Line line;
                // Quantity 1, or for 25 in 100 lines a quantity from 1 to 3. One line in 20 has 1
                // cancelled, and one in 50 is given free.
                line.menuAmount = Currency(1 + (chance(25) ? pick(3) : 0));
                line.cancelAmount = chance(5) ? Currency(1) : Currency();
                line.menuPrice = d.price;
                line.menuPrice2 = d.memberPrice;
                line.isSent = chance(2);
                const bool withWay = chance(10);
                if (withWay) line.cookwayPrice = Currency(chance(50) ? 3 : 8);
                // Cooking-way charges count toward the bill's cooking-way sum only for lines with
                // a remaining quantity.
                if (!BillSums::remaining(line).isZero()) cookway += line.cookwayPrice;
                lines << line;
                // Line IDs are the bill ID, a dash and the line number in three digits.
                const QString itemID =
                    billID + QLatin1Char('-') + QStringLiteral("%1").arg(l, 3, 10, QLatin1Char('0'));
                const QString target = QStringLiteral("0%1").arg(type.department % 3 + 1);
                const QString wayName =
                    line.cookwayPrice == Currency(3) ? QStringLiteral("加蛋") : QStringLiteral("加肉");
                // A charge of 3 is written as way 04 and any other charge as way 05.
                const QString wayID =
                    line.cookwayPrice == Currency(3) ? QStringLiteral("04") : QStringLiteral("05");
                // Lines are ordered one minute apart, starting one minute after the bill opens.
                const QDateTime ordered = createTime.addSecs(60 * l);
                if (!add(items, {itemID,
                                 billID,
                                 d.id,
                                 d.name,
                                 QStringLiteral("01"),
                                 d.unit,
                                 type.id,
                                 type.name,
                                 target,
                                 QString(),
                                 depart.id,
                                 depart.name,
                                 line.menuAmount.toVariant(),
                                 BillSums::remaining(line).toVariant(),
                                 line.cancelAmount.toVariant(),
                                 line.menuPrice.toVariant(),
                                 line.menuPrice2.toVariant(),
                                 line.cookwayPrice.toVariant(),
                                 withWay ? wayID : QString(),
                                 withWay ? wayName : QString(),
                                 Currency(withWay ? 1 : 0).toVariant(),
                                 QStringLiteral("2001"),
                                 QStringLiteral("李服务员"),
                                 dateTime(ordered),
                                 2,
                                 int(line.isSent),
                                 0,
                                 (line.isSent ? line.menuAmount : Currency()).toVariant(),
                                 line.cancelAmount.isZero() ? QString() : QStringLiteral("客人退菜"),
                                 l,
                                 dateTime(ordered)}))
                    return false;
                // A line with a cooking way also gets one sub-item row describing it.
                if (withWay && !add(subs, {itemID, 1, billID, d.id, d.name, type.id, wayID, wayName,
                                           line.cookwayPrice.toVariant(), Currency(1).toVariant()}))
                    return false;
            }
            // Totals come from the same BillSums rules as the lines above. The amount due becomes
            // both the sum to pay and the sum paid.
            const BillSums::Totals t = BillSums::compute(lines, rates);
            const Currency due = t.sumToPay;

            // Payments: the member's card, an account, a bank card, or cash
            // with change.
            struct Pay
            {
                QString subject, name, account, card;
                int type = 0;
                Currency amount;
            };
            QList<Pay> paid;
            Currency change;
            // Exactly one payment per bill. A member pays by card; otherwise account 3%, bank card
            // 25% of the rest, and cash for the remainder.
            if (member) {
                paid << Pay{
                    QStringLiteral("20101"), QStringLiteral("会员卡"), QString(), member->cardID, 1, due};
            } else if (chance(3)) {
                paid << Pay{QStringLiteral("30101"),
                            QStringLiteral("挂帐"),
                            QStringLiteral("00%1").arg(1 + pick(2)),
                            QString(),
                            2,
                            due};
            } else if (chance(25)) {
                paid << Pay{QStringLiteral("40101"), QStringLiteral("银行卡"), QString(), QString(), 3, due};
            } else {
                Currency handed = due;
                if (chance(60)) {
                    // Notes: up to the next ten.
                    const qint64 tens = Currency(10).raw();
                    // Rounds up to the next multiple of ten. A due of 123.45 becomes 130.00,
                    // leaving change of 6.55; an exact multiple stays as it is.
                    handed = Currency::fromRaw((due.raw() + tens - 1) / tens * tens);
                }
                change = handed - due;
                paid << Pay{QStringLiteral("10101"), cash, QString(), QString(), 0, handed};
            }
            for (const Pay& p : std::as_const(paid)) {
                ++report.payments;
                // Payment numbers keep counting across all batches, so they are unique over the
                // whole load.
                if (!add(pays, {++paymentID, billID, p.subject, p.name, Currency(1).toVariant(),
                                p.amount.toVariant(), p.amount.toVariant(), p.account, p.card, p.type,
                                QStringLiteral("3001"), dateTime(checkTime)}))
                    return false;
            }
            report.billLines += lineCount;
            // The bill row goes in after its lines and payment, in the same transaction. ItemSeq
            // records the line count.
            if (!add(bills, {billID,
                             table.id,
                             0,
                             table.name,
                             table.name,
                             table.areaID,
                             1 + pick(table.people),
                             QString(),
                             discounted ? QStringLiteral("01") : QString(),
                             discounted ? QStringLiteral("九折") : QString(),
                             rates.discountRate.toVariant(),
                             rates.serviceRate.toVariant(),
                             member ? member->id : QString(),
                             member ? member->cardID : QString(),
                             member ? member->name : QString(),
                             QStringLiteral("2001"),
                             QStringLiteral("李服务员"),
                             dateTime(createTime),
                             1,
                             0,
                             1,
                             QStringLiteral("3001"),
                             QStringLiteral("张收银"),
                             dateTime(checkTime),
                             t.sumOfConsume.toVariant(),
                             cookway.toVariant(),
                             t.sumOfSent.toVariant(),
                             t.sumOfCancel.toVariant(),
                             t.sumOfService.toVariant(),
                             t.sumForDiscount.toVariant(),
                             t.sumForDiscount.toVariant(),
                             t.sumOfCarry.toVariant(),
                             due.toVariant(),
                             due.toVariant(),
                             change.toVariant(),
                             day,
                             lunch ? QStringLiteral("午市") : QStringLiteral("晚市"),
                             QStringLiteral("01"),
                             QString(),
                             QString(),
                             0,
                             dateTime(checkTime),
                             member ? 1 : 0,
                             Currency(1).toVariant(),
                             lineCount}))
                return false;
        }
        // On any failure only this batch is rolled back; earlier batches stay committed.
        if (!flush(bills) || !flush(items) || !flush(subs) || !flush(pays) || !commit()) {
            m_db.rollback();
            return false;
        }
    }
    // The days' bill counters, as the program keeps them.
    if (!begin()) return false;
    // One counter row per day that has bills, holding that day's last bill number.
    BatchInsert serial(m_db, QStringLiteral("sys_Serial"), {"SerialName", "SerialDate", "LastNo"});
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
        if (!add(serial, {QStringLiteral("BillID") + it.key().toString(QStringLiteral("yyyyMMdd")),
                          dateTime(QDateTime(it.key(), QTime(0, 0))), it.value()})) {
            m_db.rollback();
            return false;
        }
    if (!flush(serial)) {
        m_db.rollback();
        return false;
    }
    // Settled payments keep the number they had while the bill was open: the
    // next open bill's payments are numbered after them.
    QString e;
    // paymentID now holds the highest payment number written, or 0 with no bills.
    if (!SqlDialect::continueAutoId(m_db, QStringLiteral("bi_TempBillPayment"), QStringLiteral("PaymentID"),
                                    paymentID, &e)) {
        m_db.rollback();
        return fail(QStringLiteral("bi_TempBillPayment: ") + e);
    }
    return commit();
}

} // namespace

// Returns the first rule the sizes break, or an empty string when all hold. Tables must be at
// least as many as areas, because they are dealt to areas in turn and each area needs one.
QString checkSizes(const Sizes& s)
{
    if (s.areas < 1 || s.tables < s.areas) return QStringLiteral("at least one area and one table in each");
    if (s.departments < 1 || s.dishTypes < s.departments)
        return QStringLiteral("at least one department and one dish type in each");
    if (s.dishes < 4 * s.dishTypes) return QStringLiteral("at least four dishes a dish type");
    if (s.pictures < 0 || s.pictures > s.dishes)
        return QStringLiteral("pictures: 0 up to the number of dishes");
    if (s.members < 0 || s.bills < 0) return QStringLiteral("members and bills cannot be negative");
    if (s.billsPerTransaction < 1) return QStringLiteral("at least one bill a transaction");
    if (s.days < 1) return QStringLiteral("the bills need at least one day");
    return {};
}

// Setting 200 from the database, with "0.5" when it is not set.
QString carrySetting(const QSqlDatabase& db)
{
    return CSetting(db).GetSetting(200, QStringLiteral("0.5"));
}

// Sizes are checked before anything is written. The report is copied out even when loading fails,
// with the times of the stages that finished.
bool Load(QSqlDatabase& db, const Sizes& sizes, const QString& demoFile, const QString& pictureFolder,
          QString* error, Report* report)
{
    const QString bad = checkSizes(sizes);
    if (!bad.isEmpty()) {
        if (error) *error = bad;
        return false;
    }
    Report r;
    Loader loader(db, sizes, pictureFolder);
    const bool ok = loader.run(demoFile, r);
    if (!ok && error) *error = loader.error;
    if (report) *report = r;
    return ok;
}

} // namespace ScaleRestaurant
