#pragma once

// Driving the keypad dialogs in tests, and the demo restaurant behind them.

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#include "CDictSystem.h"
#include "CUserRights.h"
#endif
#include "cKeypadDialog.h"
#include "cLanguage.h"
#include "DemoDb.h"
#include "ModalAnswerer.h"
#include "modPublic.h"

#include <QApplication>
#include <QHash>
#include <QMap>
#include <functional>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace KeypadScript {

// The field that has the focus, else the dialog's current field.
inline QWidget* focusTarget(cKeypadDialog* dlg)
{
    QWidget* w = QApplication::focusWidget();
    if (w && w->window() == dlg) return w;
    return dlg->txtInput.value(dlg->miCurIndex, nullptr);
}

// Plays a script on the dialog:
//   0-9 typed digit   b<d> digit button   . typed point   P point button
//   C clear button    S<i> select button of field i      < Backspace
//   D Delete          E Enter             X Esc          O OK button
//   U<i> unit button i (ctlMenuUnits)
// It stops when the dialog closes.
inline void play(cKeypadDialog* dlg, const QString& script)
{
    for (int i = 0; i < script.size() && dlg->isVisible(); ++i) {
        const QChar c = script[i];
        QWidget* focus = focusTarget(dlg);
        if (c.isDigit()) {
            QTest::keyClick(focus, Qt::Key(c.unicode()));
        } else if (c == 'b') {
            dlg->btnNum[script[++i].digitValue()]->click();
        } else if (c == '.') {
            QTest::keyClick(focus, Qt::Key_Period);
        } else if (c == 'P') {
            dlg->btnPoint->click();
        } else if (c == 'C') {
            dlg->btnCls->click();
        } else if (c == 'S') {
            dlg->cmdBackSpace[script[++i].digitValue()]->click();
        } else if (c == '<') {
            QTest::keyClick(focus, Qt::Key_Backspace);
        } else if (c == 'D') {
            QTest::keyClick(focus, Qt::Key_Delete);
        } else if (c == 'E') {
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (c == 'X') {
            QTest::keyClick(focus, Qt::Key_Escape);
        } else if (c == 'O') {
            dlg->cmdOK->click();
        } else if (c == 'U') {
            const int index = script[++i].digitValue();
            const auto units = dlg->findChildren<QPushButton*>(QStringLiteral("ctlMenuUnits"));
            for (QPushButton* b : units)
                if (b->property("Index").toInt() == index && b->isVisible()) b->click();
        }
    }
}

// Cancels the dialog when a check of the answer left it open (a failed
// check returns early), so the test never waits on a modal dialog.
struct CancelAtEnd
{
    cKeypadDialog* dlg;
    ~CancelAtEnd()
    {
        if (dlg && dlg->isVisible()) dlg->cmdCancel->click();
    }
};

// The index of the field that has the dialog's focus (-1 when none has);
// also while a box that just closed still holds the activation.
inline int focusedField(cKeypadDialog* dlg)
{
    for (int i = 0; i < dlg->txtInput.size(); ++i)
        if (dlg->focusWidget() == dlg->txtInput[i]) return i;
    return -1;
}

// Answers the next timed box (frmAlert or frmMsgForm) with a button and
// keeps its text.
inline void answerBox(const QString& form, const QString& button, QStringList* texts)
{
    ModalAnswerer::enqueue(
        [button, texts](QWidget* w) {
            if (texts) *texts << w->findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
            w->findChild<QPushButton*>(button)->click();
        },
        form);
}

// Answers the supervisor dialog as a demo user (code and password), or
// cancels it when code is "".
inline void answerCheckUser(const QString& code, QStringList* seen)
{
    static const QHash<QString, QString> passwords{{"1001", "1111"}, {"2001", "2222"}, {"3001", "3333"}};
    ModalAnswerer::enqueue(
        [=](QWidget* w) {
            if (seen) *seen << w->objectName();
            auto* dlg = static_cast<cKeypadDialog*>(w);
            if (code.isEmpty()) {
                dlg->cmdCancel->click();
                return;
            }
            dlg->txtInput[0]->setText(code);
            dlg->txtInput[1]->setText(passwords.value(code));
            dlg->cmdOK->click();
        },
        QStringLiteral("frmCheckUser"));
}

// The screenshots' language: QOV_SCREENSHOT_LANGUAGE (1-3) reads the texts
// from the built language files; unset, the built-in defaults.
inline void UseScreenshotLanguage()
{
    const int n = qEnvironmentVariableIntValue("QOV_SCREENSHOT_LANGUAGE");
    if (n < 1 || gLanguage) return;
    gLanguage = new cLanguage(QStringLiteral("qovTouchApp"), qEnvironmentVariable("QOV_PROGRAM_DIR"));
    gLanguage->setLanguage(n);
}

// Renders the forms into QOV_SCREENSHOT_DIR, one <objectName>.png each;
// skips the test when the folder is not set.
#define KEYPAD_SCREENSHOTS(...)                                                                              \
    do {                                                                                                     \
        const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");                                      \
        if (dir.isEmpty()) QSKIP("QOV_SCREENSHOT_DIR not set");                                              \
        const QString suffix = qEnvironmentVariable("QOV_SCREENSHOT_LANGUAGE");                              \
        for (QWidget* w : std::initializer_list<QWidget*>{__VA_ARGS__}) {                                                                 \
            w->show();                                                                                       \
            QVERIFY(w->grab().save(dir + QLatin1Char('/') + w->objectName() + suffix + QStringLiteral(".png"))); \
        }                                                                                                    \
    } while (false)

// The demo restaurant on an engine, with the touch program's globals on it.
// One database per engine for the whole test; reset() empties the open
// bills, locks and presence rows between cases.
struct TouchDb
{
    QSqlDatabase db;
    QString engine;
    QMap<QString, QSqlDatabase> made;
    // Runs once on each new database (extra tables and the like).
    std::function<void(TouchDb&)> prepare;

    void use(const QString& e)
    {
        if (e != engine || !gBusiness) {
            close();
            engine = e;
            if (!made.contains(e)) {
                made[e] = DemoDb::open(e, QStringLiteral("touchdlg"));
                db = made[e];
                if (prepare) prepare(*this);
            }
            db = made[e];
            gConnection = db;
            gBusiness = new CBusiness;
            QVERIFY(gBusiness->Init(db));
            gUserRights = new CUserRights;
            QVERIFY(gUserRights->Init(db));
            CDictSystem::setConnection(db);
        }
        reset();
        login(QStringLiteral("1001"));
    }
    void reset()
    {
        for (const char* t : {"bi_TempSubItem", "bi_TempBillItem", "bi_TempSubBill", "bi_TempBillPayment",
                              "bi_TempBill", "tb_LockTable", "sys_OnLine"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        for (int setting : {304, 306, 307})
            gBusiness->Setting().SetSetting(setting, QStringLiteral("0"));
    }
    void close()
    {
        delete gUserRights;
        gUserRights = nullptr;
        delete gBusiness;
        gBusiness = nullptr;
    }
    ~TouchDb() { close(); }

    void login(const QString& user)
    {
        gUserID = user;
        if (gBusiness) {
            gBusiness->setUserID(user);
            gBusiness->BillOps().setUserID(user);
            gBusiness->TableOps().setUserID(user);
            gBusiness->BillItemOps().setUserID(user);
        }
    }
    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        return q.exec();
    }
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec() || !q.next()) return {};
        return q.value(0);
    }
    // Adds a line of amount to the bill; its ID, "" when it failed.
    QString addLine(const QString& billID, const QString& menuID, Currency amount)
    {
        cBillItem i;
        i.setMenuID(menuID);
        i.setMenuName(QStringLiteral("菜") + menuID);
        i.setMenuUnitID(QStringLiteral("01"));
        i.setMenuUnitName(QStringLiteral("份"));
        i.setMenuAmount(amount);
        i.setMenuPrice(Currency(10));
        i.setMenuPrice2(Currency(9));
        bool ok = false;
        gBusiness->BillItemOps().AddItem(billID, i, ok);
        return ok ? i.BillItemID() : QString();
    }
    // Opens a bill through the library; "" when it failed.
    QString openBill(const QString& table, int sub = 0, int people = 2)
    {
        QString billID;
        bool ok = false;
        gBusiness->TableOps().OpenTable(table, sub, people, billID, QString(), ok);
        return ok ? billID : QString();
    }
};

// A plain dish of type menuType, available, for 10 (9 for members).
inline bool AddDish(TouchDb& d, const QString& menuID, const QString& name, const QString& spellCode,
                    const QString& menuType)
{
    return d.exec("INSERT INTO mn_Menu (MenuID, MenuName, SpellCode, MenuTypeID, MenuUnit, MenuPrice1, MenuPrice2, "
                  "AltPrice1, AltPrice2, IsSetMenu, InputPrice, NeedSubBill, ShortName, EnglishName, ListIndex, "
                  "CostPrice, IsStop, IsDiscount, \"IsNull\", ImageFile, Remark) "
                  "VALUES (?, ?, ?, ?, '份', 10, 9, 0, 0, 0, 0, 1, '', '', 90, 1, 0, 1, 0, '', '')",
                  {menuID, name, spellCode, menuType});
}

// Tables 12 and 13 in the hall: codes the keypad can type.
inline void AddNumericTables(TouchDb& d)
{
    for (const char* id : {"12", "13"})
        QVERIFY(d.exec("INSERT INTO tb_Table (TableID, TableName, PeopleCount, TableAreaID, TableState, "
                       "BookState, IsChecked, ServiceRate, DiscountID, ListIndex, IsStop, Remark) VALUES "
                       "(?, ?, 4, 'A', 0, 0, 0, 0, '', 20, 0, '')",
                       {QString::fromLatin1(id), QStringLiteral("台") + QString::fromLatin1(id)}));
}

} // namespace KeypadScript
