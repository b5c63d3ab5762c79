/*
 * Renders every form of the touch program through FormGallery, once for each language and screen
 * size that the gallery drives. touchForms holds one entry per form: a name, a factory that builds
 * the form and sometimes fills it, and a list of its child widget names. initTestCase builds a
 * program directory in a temporary folder, copies the site's background pictures into it, points
 * the application at it and turns on manual time. render_data and render hand the same list to
 * FormGallery. The callbacks given to FormGallery::check rebuild the global language object for a
 * language number and set the touch screen size; cleanupTestCase deletes the last language object.
 */
#include "AppPath.h"
#include "cLanguage.h"
#include "FormGallery.h"
#include "frmAlert.h"
#include "frmBackGround.h"
#include "frmCheckUser.h"
#include "frmLogin.h"
#include "frmManagement.h"
#include "frmMsgForm.h"
#include "frmSetting.h"
#include "frmOpenTable.h"
#include "frmEnterTable.h"
#include "frmMergeTable.h"
#include "frmTransferMenu.h"
#include "frmMenuAmount.h"
#include "frmMenuPrice.h"
#include "frmTableStates.h"
#include "frmBooks.h"
#include "frmSentAmount.h"
#include "frmServiceRate.h"
#include "frmPersonAmount.h"
#include "frmBillInfo.h"
#include "frmCancelMenu.h"
#include "frmChangeTable.h"
#include "frmCheckOut.h"
#include "frmAccounts.h"
#include "frmDoDiscount.h"
#include "frmMemberCheck.h"
#include "frmCookwayAmount.h"
#include "frmKeyboard.h"
#include "frmMenuImage.h"
#include "frmMenuName.h"
#include "frmMenus.h"
#include "cMenuCodePad.h"
#include "frmOrderMenu.h"
#include "ctlCookwayList.h"
#include "modControls.h"
#include "modPublic.h"
#include "TouchTimer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Every form of the touch program, one line each. A new form adds its line.
static const QList<FormGallery::Form>& touchForms()
{
    // A function-local static is built once, on the first call. render_data and render therefore
    // see the same list in the same order, so the rows added by addRows line up with the forms
    // that check walks.
    static const QList<FormGallery::Form> forms = {
        {"frmBackGround", [] { return new frmBackGround; }, {"lblExit", "picBackGround"}},
        {"frmLogin", [] { return new frmLogin; }, {"lblBack", "picInput"}},
        {"frmCheckUser", [] { return new frmCheckUser; }, {"lblBack", "picInput"}},
        {"frmManagement", [] { return new frmManagement; }},
        {"frmSetting", [] { return new frmSetting; }},
        {"frmOpenTable", [] { return new frmOpenTable; }, {"lblBack", "picInput"}},
        {"frmEnterTable", [] { return new frmEnterTable; }, {"lblBack", "picInput"}},
        {"frmMergeTable", [] { return new frmMergeTable; }, {"lblBack", "picInput"}},
        {"frmTransferMenu", [] { return new frmTransferMenu; }, {"lblBack", "picInput"}},
        {"frmMenuAmount", [] { return new frmMenuAmount; }, {"lblBack", "picInput"}},
        {"frmMenuPrice", [] { return new frmMenuPrice; }, {"lblBack", "picInput"}},
        {"frmTableStates",
         [] {
             // Unlike most entries, this factory calls ShowMe before the gallery receives the
             // form. The frmBooks entry below does the same.
             auto* floor = new frmTableStates;
             floor->ShowMe();
             return floor;
         },
         {"lblBack", "txtPeriod"}},
        {"frmBooks",
         [] {
             auto* board = new frmBooks;
             board->ShowMe();
             return board;
         },
         {"lblBack", "txtPeriod"}},
        {"frmSentAmount", [] { return new frmSentAmount; }, {"lblBack", "picInput"}},
        {"frmServiceRate", [] { return new frmServiceRate; }, {"lblBack", "picInput"}},
        {"frmPersonAmount", [] { return new frmPersonAmount; }, {"lblBack", "picInput"}},
        {"frmBillInfo", [] { return new frmBillInfo; }, {"lblBack", "picBackGround", "lblValue", "lblValue1", "lblField1", "picItemInfo", "lblInfo", "txtDate", "txtTime", "txtUser", "txtPeriod", "txtWorkStation"}},
        {"frmCancelMenu", [] { return new frmCancelMenu; }, {"lblBack", "picInput"}},
        {"frmChangeTable", [] { return new frmChangeTable; }, {"lblBack", "picInput"}},
        {"frmCheckOut", [] { return new frmCheckOut; }, {"lblBack", "picInput", "lblSum", "txtInput"}},
        {"frmAccounts", [] { return new frmAccounts; }, {"lblBack"}},
        {"frmDoDiscount", [] { return new frmDoDiscount; }, {"lblBack", "picInput"}},
        {"frmMemberCheck", [] { return new frmMemberCheck; }, {"lblBack", "picInput"}},
        {"frmCookwayAmount", [] { return new frmCookwayAmount; }, {"lblBack", "picInput"}},
        {"frmKeyboard", [] { return new frmKeyboard; }, {"lblBack", "picInput"}},
        {"frmMenuName", [] { return new frmMenuName; }, {"lblBack", "picInput"}},
        {"frmMenuImage", [] { return new frmMenuImage; }, {"picHolder", "imgGet"}},
        {"frmMenus", [] { return new frmMenus; }, {"picBackGround", "lblBack", "txtUser", "txtWorkStation", "txtPeriod"}},
        {"frmOrderMenu", [] { return new frmOrderMenu; },
         {"picBackGround", "txtUser", "txtWorkStation", "txtPeriod", "lblInfo", "lblItem", "lblMenu", "imgGet",
          "txtDate", "txtTime", "picMenuID", "txtMenuID", "picProgress"}},
        {"frmOrderMenu_MenuID",
         [] {
             // A second entry for the ordering screen shows picMenuID and raises it above its
             // siblings, so that panel is captured on top. Its name list also carries lblMenuID,
             // which the plain frmOrderMenu entry leaves out.
             auto* f = new frmOrderMenu;
             f->picMenuID->show();
             f->picMenuID->raise();
             return f;
         },
         {"picBackGround", "txtUser", "txtWorkStation", "txtPeriod", "lblInfo", "lblItem", "lblMenu", "imgGet",
          "txtDate", "txtTime", "picMenuID", "lblMenuID", "txtMenuID", "picProgress"}},
        {"ctlCookwayList",
         [] {
             // Row 2 gets a cookway, a part and a request, and the list index is set to that same
             // row, so the control is captured with content rather than empty.
             auto* c = new ctlCookwayList;
             c->setCookway(2, QStringLiteral("红烧"));
             c->setMenuPart(2, QStringLiteral("头身骨"));
             c->setRequest(2, QStringLiteral("(少盐)"));
             c->setListIndex(2);
             return c;
         },
         {"picBack"}},
        {"frmAlert",
         [] {
             // The alert and the message box get their text through prepare before they reach the
             // gallery; both pass 0 as the second argument.
             auto* box = new frmAlert;
             box->prepare(QStringLiteral("数据库连接成功！"), 0);
             return box;
         }},
        {"frmMsgForm",
         [] {
             auto* box = new frmMsgForm;
             box->prepare(QStringLiteral("确定要退出本系统吗？"), 0);
             return box;
         }},
    };
    return forms;
}

// m_dir lives for the whole run and serves as the program directory for every form and language
// object.
class tst_AllForms : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // The program directory must be prepared before anything reads from it. The same program
        // name is passed to FormGallery::check and to cLanguage below.
        QVERIFY(FormGallery::prepareProgramDir(m_dir.path(), "qovTouchApp"));
        // The site's pictures behind the forms, as a terminal shows them.
        const QDir pictures(qEnvironmentVariable("QOV_PROGRAM_DIR") + QStringLiteral("/Background"));
        // The pictures come from QOV_PROGRAM_DIR/Background. When that variable is unset, the
        // source becomes "/Background"; entryList on a missing directory yields an empty list, so
        // nothing is copied and the loop passes.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Background")));
        for (const QString& name : pictures.entryList(QDir::Files))
            QVERIFY(QFile::copy(pictures.filePath(name), m_dir.filePath(QStringLiteral("Background/") + name)));
        // SetAppPath is called only after the copies, so the forms read the copied pictures from
        // the temporary directory.
        SetAppPath(m_dir.path());
        // Manual time is switched on here, before render runs any factory.
        TouchTimer::useManualTime(true);
    }
    void cleanupTestCase()
    {
        // render's callback leaves its last cLanguage in gLanguage. It is deleted here and the
        // pointer set to null so that nothing refers to freed memory.
        delete gLanguage;
        gLanguage = nullptr;
    }

    // Adds one data row per entry of touchForms.
    void render_data() { FormGallery::addRows(touchForms()); }
    void render()
    {
        FormGallery::check(
            "qovTouchApp", touchForms(),
            [this](int number) {
                // The previous language object is deleted before the new one is built, so at most
                // one is alive. Each call reads from the same program directory and switches to
                // the language number the gallery asks for.
                delete gLanguage;
                gLanguage = new cLanguage("qovTouchApp", m_dir.path());
                gLanguage->setLanguage(number);
                return gLanguage;
            },
            [](const QSize& s) { SetTouchScreenSize(s); });
    }
};

QTEST_MAIN(tst_AllForms)
#include "tst_AllForms.moc"
