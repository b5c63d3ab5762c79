// The table floor of a large restaurant: 400 tables in 10 areas, 300 of them
// open. One refresh (the floor's queries and the repaint of a page of 80
// tables), a tap on an open table until the bill view shows its bill,
// and a bare select of the same rows for comparison; then the 80-button
// page painted by the grid against 80 push buttons with a style sheet each.
// Run: QT_QPA_PLATFORM=offscreen bench_floor (SQLite; PostgreSQL too when
// QOV_TEST_PG_HOST is set), from a Release build with -DQOV_BUILD_BENCH=ON.

#include "CBusiness.h"
#include "cTouchGrid.h"
#include "CUserRights.h"
#include "frmBillInfo.h"
#include "frmTableStates.h"
#include "modControls.h"
#include "modOnLine.h"
#include "modPublic.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "TestDb.h"
#include "TouchTimer.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kAreas = 10;
constexpr int kTables = 400;
constexpr int kOpen = 300;

struct Restaurant
{
    QSqlDatabase db;
    std::unique_ptr<frmTableStates> floor;
};

Restaurant& restaurant(const QString& engine)
{
    static std::map<QString, Restaurant> shops;
    Restaurant& r = shops[engine];
    if (r.db.isValid()) {
        gConnection = r.db;
        gBusiness->Init(r.db);
        return r;
    }
    r.db = TestDb::open(engine, QStringLiteral("bench_floor"));
    QString error;
    if (!SqlDialect::prepareConnection(r.db, &error) || !Schema::Ensure(r.db, &error))
        qFatal("database: %s", qPrintable(error));
    QSqlQuery q(r.db);
    q.exec(QStringLiteral("INSERT INTO sys_User (UserID, UserName) VALUES ('1001', 'bench')"));
    r.db.transaction();
    for (int a = 0; a < kAreas; ++a) {
        q.prepare(
            QStringLiteral("INSERT INTO tb_TableArea (TableAreaID, TableAreaName, ListIndex, ServiceRate) "
                           "VALUES (?, ?, ?, 0)"));
        q.addBindValue(QStringLiteral("R%1").arg(a));
        q.addBindValue(QStringLiteral("区%1").arg(a));
        q.addBindValue(a);
        q.exec();
    }
    for (int t = 0; t < kTables; ++t) {
        q.prepare(
            QStringLiteral("INSERT INTO tb_Table (TableID, TableName, TableAreaID, TableState, IsChecked, "
                           "ServiceRate, IsStop) VALUES (?, ?, ?, 0, 0, 0, 0)"));
        q.addBindValue(QStringLiteral("T%1").arg(t, 3, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("桌%1").arg(t));
        q.addBindValue(QStringLiteral("R%1").arg(t % kAreas));
        q.exec();
    }
    r.db.commit();
    if (!gBusiness) gBusiness = new CBusiness;
    gBusiness->Init(r.db);
    gConnection = r.db;
    gBusiness->setUserID(QStringLiteral("1001"));
    for (int t = 0; t < kOpen; ++t) {
        QString id;
        bool ok = false;
        gBusiness->TableOps().OpenTable(QStringLiteral("T%1").arg(t, 3, 10, QLatin1Char('0')), 0, 2, id,
                                        QString(), ok);
        if (!ok) qFatal("open table: %s", qPrintable(gBusiness->TableOps().LastError()));
    }
    SetTouchScreenSize(QSize(1024, 768));
    r.floor = std::make_unique<frmTableStates>();
    r.floor->ShowMe();
    return r;
}

QString engineOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

// One refresh: the query of the filter and the repaint of the page.
void BM_FloorRefresh(benchmark::State& state)
{
    Restaurant& r = restaurant(engineOf(state));
    const int filter = int(state.range(1));
    QImage screen(r.floor->ctlTables->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        r.floor->QueryTables(QString(), filter, 0);
        r.floor->ctlTables->render(&screen); // painted for certain, exposed or not
    }
    state.counters["buttons"] =
        double(r.floor->mList.mTables->Count() > 80 ? 80 : r.floor->mList.mTables->Count());
}

// The bare select of the rows the All filter shows.
void BM_BareSelect(benchmark::State& state)
{
    Restaurant& r = restaurant(engineOf(state));
    const bool bills = state.range(1) != 0;
    for (auto _ : state) {
        QSqlQuery q(r.db);
        q.setForwardOnly(true);
        q.exec(bills ? QStringLiteral("SELECT * FROM bi_TempBill ORDER BY TableAreaID, TableID, SubTableNo")
                     : QStringLiteral("SELECT * FROM tb_Table ORDER BY TableAreaID, TableID"));
        int n = 0;
        while (q.next())
            n += q.record().count() > 0;
        benchmark::DoNotOptimize(n);
    }
}

// A tap on an open table until the bill view shows its bill (the load of
// the table, its open bills, the presence check and the bill view's load of
// the bill); the view is hidden again outside the measure.
void BM_TapOpenTable(benchmark::State& state)
{
    Restaurant& r = restaurant(engineOf(state));
    r.floor->QueryTables(QString(), tfAll, 0);
    frmBillInfo* view = frmBillInfo::Instance();
    for (auto _ : state) {
        r.floor->ctlTables->press(5);
        state.PauseTiming();
        const bool shown = view->isVisible() && !view->BillID().isEmpty();
        view->HideMe();
        state.ResumeTiming();
        if (!shown) state.SkipWithError("no bill reached");
    }
}

// A page of 80: the painted grid against 80 buttons with a style sheet each.
void BM_PagePainted(benchmark::State& state)
{
    QWidget top;
    top.resize(1000, 580);
    cTouchGrid grid(QStringLiteral("ctlTables"), 8, 10, &top);
    grid.setGeometry(top.rect());
    top.show();
    QImage screen(top.size(), QImage::Format_RGB32);
    int round = 0;
    for (auto _ : state) {
        QList<cTouchGrid::Cell> cells;
        for (int i = 0; i < 80; ++i)
            cells.append({QStringLiteral("T%1\r桌%1").arg(i + round), QString::number(i),
                          (i + round) % 3 ? QColor(192, 255, 192) : QColor(0, 194, 42), true, false});
        grid.setCells(cells);
        top.render(&screen);
        ++round;
    }
}

void BM_PageStyledButtons(benchmark::State& state)
{
    QWidget top;
    top.resize(1000, 580);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 80; ++i) {
        auto* b = new QPushButton(&top);
        b->setGeometry((i % 10) * 100, (i / 10) * 72, 96, 68);
        buttons << b;
    }
    top.show();
    QImage screen(top.size(), QImage::Format_RGB32);
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 80; ++i) {
            buttons[i]->setText(QStringLiteral("T%1\n桌%1").arg(i + round));
            buttons[i]->setStyleSheet((i + round) % 3 ? QStringLiteral("background-color: #c0ffc0;")
                                                      : QStringLiteral("background-color: #00c22a;"));
        }
        top.render(&screen);
        ++round;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // As the touch program runs (its main sets the zone once).
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TouchTimer::useManualTime(true); // the floor's own timers stay still
    QList<int> engines{0};
    if (TestDb::engines().contains(QStringLiteral("postgres"))) engines << 1;
    for (int e : engines) {
        for (int filter : {tfAll, tfInUsing})
            benchmark::RegisterBenchmark("FloorRefresh", BM_FloorRefresh)
                ->Args({e, filter})
                ->Unit(benchmark::kMillisecond);
        for (int bills : {0, 1})
            benchmark::RegisterBenchmark("BareSelect", BM_BareSelect)
                ->Args({e, bills})
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TapOpenTable", BM_TapOpenTable)
            ->Args({e})
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("PagePainted", BM_PagePainted)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PageStyledButtons", BM_PageStyledButtons)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
