// The ordering screen on a large menu: 10,000 dishes in 40 departments and
// 300 dish types, pictures for 2,000 of them, a special group of 600. Each
// step is timed until the screen is painted: opening the screen for a
// table, switching department, paging the dish grid, a dish tap until the
// pending list shows it, a keystroke on the code pad, and a send of 20
// dishes until the bill view is asked to show the bill. Median and 95th
// percentile are reported. Then 200 looks at dish photos (2000 x 1500,
// eight dishes in turn), with the process's resident memory after the
// first look and after the last.
// Run: QT_QPA_PLATFORM=offscreen bench_order (SQLite; PostgreSQL too when
// QOV_TEST_PG_HOST is set), from a Release build with -DQOV_BUILD_BENCH=ON.

#include "AppPath.h"
#include "CBusiness.h"
#include "CDictSystem.h"
#include "cMenuImage.h"
#include "cTouchGrid.h"
#include "CUserRights.h"
#include "cMenuCodePad.h"
#include "frmBillInfo.h"
#include "frmOrderMenu.h"
#include "modBillView.h"
#include "modControls.h"
#include "modPublic.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "TestDb.h"
#include "TouchTimer.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

// Sizes of the seeded menu. The dish loop gives dish i the type i % kTypes, and type t the
// department t % kDepartments, so each department holds 7 or 8 types and each type holds 33 or 34
// dishes.
constexpr int kDepartments = 40;
constexpr int kTypes = 300;
constexpr int kDishes = 10000;
// Pictured dishes are dish(i * 5) for i below 2000, so every fifth dish from 10000 to 19995 has
// one.
constexpr int kPictures = 2000;
// The special group is dish(i * 13 % 9000). Since 13 and 9000 share no factor, the 600 IDs are
// distinct, and all fall among the first 9000 dishes.
constexpr int kSpecial = 600;
// openBill takes tables in turn, modulo this count, so the 401st bill goes back to T000.
constexpr int kTables = 400;
// Sold-out dishes (each asks before it is ordered) only among the last thousand.

struct Restaurant
{
    // One database per engine, seeded on first use and kept for every later benchmark on that
    // engine.
    QSqlDatabase db;
    // The ordering screen stays alive across benchmarks and repetitions, so each step inherits the
    // state the previous one left behind.
    std::unique_ptr<frmOrderMenu> form;
    // Counts every bill opened on this engine and picks the next table for openBill.
    int nextTable = 0;
};

// One temporary folder for the whole run, made static so it lives until exit. main makes it the
// application path, and the kitchen printer's address is a file inside it.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Binds values by position and stops the process with qFatal on the first failed statement, so
// seeding never goes on from a half-written state.
void run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Dish IDs run from 10000 to 19999 for i from 0 to 9999, always five digits.
QString dish(int i)
{
    return QString::number(10000 + i);
}

// A new bill on a free table, in view of the bill view.
QString openBill(Restaurant& r)
{
    QString id;
    bool ok = false;
    // The table number is r.nextTable % kTables in three digits, for example T007. When OpenTable
    // reports ok false, the run ends with the table ops' last error.
    gBusiness->TableOps().OpenTable(QStringLiteral("T%1").arg(r.nextTable++ % kTables, 3, 10, QLatin1Char('0')), 0,
                                    2, id, QString(), ok);
    if (!ok) qFatal("open table: %s", qPrintable(gBusiness->TableOps().LastError()));
    // Points the bill view at the new bill. Send20 later reads this back through
    // BillView::BillID().
    BillView::ShowBill(id, QString());
    return id;
}

// Builds a restaurant per engine on the first call. Later calls only re-point the process-wide
// connection, the business layer and the dictionary at this engine's database, because benchmarks
// for the two engines interleave.
Restaurant& restaurant(const QString& engine)
{
    static std::map<QString, Restaurant> shops;
    Restaurant& r = shops[engine];
    // A valid handle means this engine was already seeded.
    if (r.db.isValid()) {
        gConnection = r.db;
        gBusiness->Init(r.db);
        CDictSystem::setConnection(r.db);
        return r;
    }
    r.db = TestDb::open(engine, QStringLiteral("bench_order"));
    QString error;
    if (!SqlDialect::prepareConnection(r.db, &error) || !Schema::Ensure(r.db, &error))
        qFatal("database: %s", qPrintable(error));
    gConnection = r.db;
    CDictSystem::setConnection(r.db);
    QSqlQuery q(r.db);
    // All dictionary rows go in one transaction; the pictures get a second one below.
    r.db.transaction();
    run(q, QStringLiteral("INSERT INTO sys_User (UserID, UserName) VALUES ('1001', 'bench')"), {});
    run(q, QStringLiteral("INSERT INTO tb_TableArea (TableAreaID, TableAreaName, ListIndex, ServiceRate) "
                          "VALUES ('A', '大厅', 1, 0)"),
        {});
    for (int t = 0; t < kTables; ++t)
        run(q,
            QStringLiteral("INSERT INTO tb_Table (TableID, TableName, TableAreaID, TableState, IsChecked, ServiceRate, "
                           "IsStop) VALUES (?, ?, 'A', 0, 0, 0, 0)"),
            {QStringLiteral("T%1").arg(t, 3, 10, QLatin1Char('0')), QStringLiteral("桌%1").arg(t)});
    // Tickets for printer K1 go to kitchen.prn in the temporary folder.
    run(q, QStringLiteral("INSERT INTO prn_Printer (PrinterID, PrinterName, DriverType, Address, CharsPerLine, Encoding, "
                          "BackupPrinterID, IsStop, Remark, ListIndex) VALUES ('K1', 'kitchen', 0, ?, 32, 'GB18030', '', 0, "
                          "'', 1)"),
        {folder().path() + QStringLiteral("/kitchen.prn")});
    run(q, QStringLiteral("INSERT INTO dd_AssignTarget (TargetID, TargetName, PrinterID, Remark) VALUES ('01', '中厨', "
                          "'K1', '')"),
        {});
    for (int d = 0; d < kDepartments; ++d)
        run(q, QStringLiteral("INSERT INTO mn_Department (DepartID, DepartName, ListIndex) VALUES (?, ?, ?)"),
            {QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0')), QStringLiteral("部门%1").arg(d), d});
    for (int t = 0; t < kTypes; ++t) {
        const QString type = QStringLiteral("T%1").arg(t, 3, 10, QLatin1Char('0'));
        // Each type is routed in area A to target 01 (printer K1), and it gets one cooking-way row
        // whose set ID is the type's own ID.
        run(q, QStringLiteral("INSERT INTO mn_MenuType (MenuTypeID, MenuTypeName, DepartID, ListIndex) VALUES (?, ?, ?, ?)"),
            {type, QStringLiteral("菜类%1").arg(t), QStringLiteral("D%1").arg(t % kDepartments, 2, 10, QLatin1Char('0')), t});
        run(q, QStringLiteral("INSERT INTO dd_TypeAssign (TableAreaID, MenuTypeID, TargetID) VALUES ('A', ?, '01')"), {type});
        run(q, QStringLiteral("INSERT INTO dd_Cookway (CookwaySetID, CookwayID, CookwayName, CookwayPrice, NeedAmount, "
                              "ListIndex) VALUES (?, '01', '少辣', 0, 0, 1)"),
            {type});
    }
    // Prices are 10 + i % 90, so 10 to 99, with member prices one lower. The "IsNull" column is
    // quoted and set to 1 only for i from 9000 up that are multiples of 97: eleven dishes, 9021 to
    // 9991.
    for (int i = 0; i < kDishes; ++i)
        run(q,
            QStringLiteral("INSERT INTO mn_Menu (MenuID, MenuName, SpellCode, MenuTypeID, MenuUnit, MenuPrice1, MenuPrice2, "
                           "AltPrice1, AltPrice2, IsSetMenu, InputPrice, NeedSubBill, IsStop, IsDiscount, \"IsNull\", "
                           "ListIndex) VALUES (?, ?, ?, ?, '份', ?, ?, 0, 0, 0, 0, 1, 0, 1, ?, ?)"),
            {dish(i), QStringLiteral("菜品%1").arg(i), QStringLiteral("CP%1").arg(i),
             QStringLiteral("T%1").arg(i % kTypes, 3, 10, QLatin1Char('0')), 10 + i % 90, 9 + i % 90, i >= 9000 && i % 97 == 0 ? 1 : 0,
             i});
    run(q, QStringLiteral("INSERT INTO mn_SpecailType (SpecailTypeID, SpecailTypeName, ListIndex) VALUES ('01', '推荐', 1)"),
        {});
    for (int i = 0; i < kSpecial; ++i)
        run(q, QStringLiteral("INSERT INTO mn_SpecailMenu (MenuID, SpecailTypeID, ListIndex) VALUES (?, '01', ?)"),
            {dish(i * 13 % 9000), i});
    r.db.commit();
    // One small 320x240 PNG is encoded once and saved as the picture of all 2000 pictured dishes.
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    r.db.transaction();
    for (int i = 0; i < kPictures; ++i)
        if (!cMenuImage().Save(dish(i * 5), QString(), png)) qFatal("picture");
    r.db.commit();

    // The global business and rights objects are created only on the first engine's seeding. They
    // are re-initialised on this engine's database every time.
    if (!gBusiness) gBusiness = new CBusiness;
    gBusiness->Init(r.db);
    if (!gUserRights) gUserRights = new CUserRights;
    gUserRights->Init(r.db);
    gUserID = QStringLiteral("1001");
    gBusiness->setUserID(gUserID);
    gBusiness->BillOps().setUserID(gUserID);
    gBusiness->BillItemOps().setUserID(gUserID);
    gBusiness->TableOps().setUserID(gUserID);
    gHideMenuUnits = true;
    gCurrencySign = QStringLiteral("￥");
    // The form is built only after the data and the globals exist. A bill is opened before ShowMe,
    // so the screen first opens on a table.
    r.form = std::make_unique<frmOrderMenu>();
    openBill(r);
    r.form->ShowMe();
    return r;
}

QString engineOf(const benchmark::State& state)
{
    // range(0) is the engine index main registers: 0 for SQLite, 1 for PostgreSQL.
    return state.range(0) == 0 ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

// The screen as the waiter sees it after the step.
void paint(QWidget& f)
{
    // A static 1024x768 target, the size given to SetTouchScreenSize. Rendering into it makes each
    // step's paint happen even on the offscreen platform.
    static QImage screen(1024, 768, QImage::Format_RGB32);
    f.render(&screen);
}

void BM_Open(benchmark::State& state)
{
    // Times a full reopen of the screen on its current bill, plus the paint.
    Restaurant& r = restaurant(engineOf(state));
    for (auto _ : state) {
        r.form->ShowMe();
        paint(*r.form);
    }
}

void BM_Department(benchmark::State& state)
{
    Restaurant& r = restaurant(engineOf(state));
    int d = 0;
    for (auto _ : state) {
        // The button index is 2 + d % 10, so it lies between 2 and 11. ShowMe after the loop puts
        // the screen back to its opening state for the next step.
        r.form->ctlDepts->press(2 + d++ % 10);
        paint(*r.form);
    }
    r.form->ShowMe();
}

void BM_Page(benchmark::State& state)
{
    Restaurant& r = restaurant(engineOf(state));
    r.form->ShowMe(); // the special group of 600: 15 pages
    for (auto _ : state) {
        r.form->DoCommand(QStringLiteral("PageDown"));
        paint(*r.form);
        state.PauseTiming();
        // With 600 dishes at 42 a page, page 15 is the first where mMenuPage * 42 (630) reaches
        // the list size. There the grid goes back to page 1, outside the timing.
        if (r.form->mMenuPage * 42 >= r.form->mMenus.size()) r.form->ShowMenus(1);
        state.ResumeTiming();
    }
}

void BM_DishTap(benchmark::State& state)
{
    Restaurant& r = restaurant(engineOf(state));
    r.form->ShowMe();
    int i = 0;
    for (auto _ : state) {
        // Dish buttons 1 to 30, one tap each.
        r.form->ctlMenus->press(1 + i++ % 30);
        paint(*r.form);
        state.PauseTiming();
        // After 40 pending items the list is emptied and the panel reset, outside the timing, so
        // later taps do not measure an ever longer pending list.
        if (r.form->mBillItems.size() >= 40) {
            r.form->mBillItems.clear();
            r.form->RefreshItemList();
            r.form->ShowPanel(0);
        }
        state.ResumeTiming();
    }
    r.form->ShowMe();
}

void BM_CodeKeystroke(benchmark::State& state)
{
    Restaurant& r = restaurant(engineOf(state));
    r.form->ShowMe();
    // Switches the screen to code entry before the loop writes into picMenuID's line edit.
    r.form->DoCommand(QStringLiteral("MenuID"));
    int i = 0;
    for (auto _ : state) {
        // Three digits: the dishes whose code begins with them.
        r.form->picMenuID->txtMenuID->setText(QString::number(100 + i++ % 100));
        paint(*r.form);
    }
    r.form->ShowMe();
}

// As "OrderMenu" runs once confirmed: the write (items, tickets queued,
// commit, tickets handed to the printers), the screen's refresh, the bill
// view shown and painted. storeOnly: the write alone.
void Send20(benchmark::State& state, bool storeOnly)
{
    Restaurant& r = restaurant(engineOf(state));
    int shown = 0;
    // The handler counts each request to show a bill and paints the bill view. It is cleared
    // before returning, because both lambdas capture the local shown by reference.
    BillView::SetHandler({[&](const QString&, const QString&) { ++shown; }, [&] { paint(*frmBillInfo::Instance()); }});
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration opens a fresh bill on the next table, outside the timing. Every send
        // therefore starts from an empty order.
        openBill(r);
        r.form->ShowMe();
        // Department button 2, then 20 taps spread over dish buttons 1 to 7.
        r.form->ctlDepts->press(2);
        for (int k = 0; k < 20; ++k)
            r.form->ctlMenus->press(1 + k % 7);
        // The waiter has seen the 20 dishes, tapped Send, and the screen
        // stands disabled behind the confirmation: timed from its OK.
        r.form->setEnabled(false);
        // Events already queued by the taps and the disabling are handled before timing resumes,
        // so they are not counted in the send.
        QApplication::processEvents();
        state.ResumeTiming();
        // A send that StoreOrder reports as failed marks the run as skipped rather than timing a
        // partial write.
        if (!r.form->StoreOrder()) state.SkipWithError("not sent");
        r.form->setEnabled(true);
        // In storeOnly mode the timing stops after the write and the re-enable.
        if (storeOnly) continue;
        // What "OrderMenu" does next: totals, then the bill view.
        r.form->ShowTotals();
        BillView::ShowBill(BillView::BillID(), QString());
        BillView::ShowMe();
        // Hides the screen so the next iteration's ShowMe starts from a closed screen.
        r.form->HideMe();
    }
    BillView::SetHandler({});
    benchmark::DoNotOptimize(shown);
}

void BM_Send20(benchmark::State& state)
{
    Send20(state, false);
}

void BM_Send20Store(benchmark::State& state)
{
    Send20(state, true);
}

// Resident memory of this process, in KiB.
qint64 residentKiB()
{
    // Field 2 of /proc/self/statm is the resident size in pages; multiplying by the page size over
    // 1024 gives KiB, for example 4 per page on 4096-byte pages. Returns -1 when the file cannot
    // be read or has fewer than two fields.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() < 2 ? -1 : fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// Equal to PictureView's repetition count, so lastKiB is taken on the final repetition.
constexpr int kPictureViews = 200;
struct PictureMemory
{
    // Counts looks across repetitions. Each repetition re-enters BM_PictureView, so this count
    // lives in the per-engine map, not in the function.
    int views = 0;
    qint64 firstKiB = -1, lastKiB = -1;
};
std::map<QString, PictureMemory>& pictureMemory()
{
    static std::map<QString, PictureMemory> m;
    return m;
}

// A photo as a till's dish pictures are: 2000 x 1500, JPEG.
QByteArray photo(int n)
{
    // A gradient pattern that shifts with n, so each of the eight photos has different bytes. It
    // is saved as JPEG at quality 85.
    QImage image(2000, 1500, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 255 / 2000 + n * 40) % 256, (y * 255 / 1500) % 256, ((x ^ y) + n * 13) % 256);
    }
    QByteArray jpg;
    QBuffer buffer(&jpg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return jpg;
}

// A look at the photo of one of eight pending dishes in turn: the item
// tapped, then the picture command until the screen is painted.
void BM_PictureView(benchmark::State& state)
{
    const QString engine = engineOf(state);
    Restaurant& r = restaurant(engine);
    PictureMemory& memory = pictureMemory()[engine];
    // Done only before the first look on an engine. It opens a bill, taps dishes 1 to 8 into the
    // pending list, and replaces those eight dishes' pictures with large photos. The indexing at
    // mBillItems[k] relies on those eight taps.
    if (memory.views == 0) {
        openBill(r);
        r.form->ShowMe();
        for (int k = 1; k <= 8; ++k)
            r.form->ctlMenus->press(k);
        r.db.transaction();
        for (int k = 0; k < 8; ++k)
            if (!cMenuImage().Save(r.form->mBillItems[k]->MenuID(), QString(), photo(k))) qFatal("photo");
        r.db.commit();
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Selecting the pending item is left out of the timing. Items cycle 1 to 8 by the running
        // look count.
        r.form->ctlItems->press(1 + memory.views % 8);
        state.ResumeTiming();
        r.form->DoCommand(QStringLiteral("GetMenuImage"));
        paint(*r.form);
        state.PauseTiming();
        ++memory.views;
        // Memory is sampled after the first look and after look kPictureViews, outside the timing.
        if (memory.views == 1) memory.firstKiB = residentKiB();
        if (memory.views == kPictureViews) memory.lastKiB = residentKiB();
        state.ResumeTiming();
    }
}

double p95(const std::vector<double>& v)
{
    std::vector<double> s(v);
    std::sort(s.begin(), s.end());
    // Nearest-rank percentile: the value at rank ceil(0.95 n), counting from 1. With 10 samples
    // the rank is 10, so the largest value. An empty list gives 0, and the min keeps the index
    // within bounds.
    return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(std::ceil(0.95 * s.size())) - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Files the program places under its application path go into the temporary folder.
    SetAppPath(folder().path());
    SetTouchScreenSize(QSize(1024, 768));
    TouchTimer::useManualTime(true);
    QList<int> engines{0};
    // PostgreSQL runs only when TestDb lists it among the engines it can open.
    if (TestDb::engines().contains(QStringLiteral("postgres"))) engines << 1;
    for (int e : engines) {
        using Step = void (*)(benchmark::State&);
        const std::pair<const char*, Step> steps[] = {{"Open", BM_Open},         {"Department", BM_Department},
                                                      {"PageDown", BM_Page},     {"DishTap", BM_DishTap},
                                                      {"CodeKeystroke", BM_CodeKeystroke}, {"Send20", BM_Send20},
                                                      {"Send20Store", BM_Send20Store}};
        // Each step runs one iteration per repetition, 40 times. Only aggregates are reported,
        // with p95 added to Google Benchmark's own statistics.
        for (const auto& [name, fn] : steps)
            benchmark::RegisterBenchmark(name, fn)
                ->Args({e})
                ->Iterations(1)
                ->Repetitions(40)
                ->ComputeStatistics("p95", p95)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
    }
    // Registered after the other steps, so the resident memory figures include whatever those
    // steps left allocated.
    for (int e : engines)
        benchmark::RegisterBenchmark("PictureView", BM_PictureView)
            ->Args({e})
            ->Iterations(1)
            ->Repetitions(kPictureViews)
            ->ComputeStatistics("p95", p95)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed after all benchmarks have run, from the counters BM_PictureView filled in.
    for (const auto& [engine, memory] : pictureMemory())
        std::printf("PictureView %s: resident memory %.1f MiB after the first look, %.1f MiB after %d looks\n",
                    qPrintable(engine), memory.firstKiB / 1024.0, memory.lastKiB / 1024.0, memory.views);
    std::fflush(stdout);
    return 0;
}
