/*
 * Runs the tip-of-the-day window as a single modeless instance, tracked through a guarded pointer.
 * ShowModeless creates the window once. Whenever the window is not already visible, Load rereads
 * its captions from the language texts, restores its position and both options from the per-user
 * settings, rereads the tips file and steps on from the last tip shown. LoadTips fills mTips with
 * one tip per line. NextTip picks an index in file order or at random, and DisplaymCurrentTip
 * shows it. Every way of closing passes through done, whose Unload stores the tip index and the
 * window position for the next showing.
 */
#include "frm_Help_Tip.h"

#include "AppPath.h"
#include "Twips.h"
#include "VbNumber.h"
#include "cLanguage.h"
#include "modMsgBox.h"
#include "modMain.h"
#include "modPublic.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace {

// The single tip window. QPointer turns null when the window is destroyed, so ShowModeless then
// builds a new one instead of using a dangling pointer.
QPointer<frm_Help_Tip> g_tip;

// Reads a per-user value from the program's "Options" section, the section shared by the two check
// boxes and the last tip index.
QString option(const char* key, const QString& def)
{
    return GetSetting(gAppExeName, QStringLiteral("Options"), QLatin1String(key), def);
}

// Stored settings are text. This converts them through the VB-style Val to the integers compared
// below.
int number(const QString& text)
{
    return int(VbNumber::Val(text));
}

} // namespace

frm_Help_Tip* frm_Help_Tip::current()
{
    return g_tip;
}

// A window that is already visible is only raised. Its tip and options stay as they are, because
// Load runs only for a hidden or new window.
frm_Help_Tip* frm_Help_Tip::ShowModeless(QWidget* parent)
{
    if (!g_tip) g_tip = new frm_Help_Tip(parent);
    if (!g_tip->isVisible()) g_tip->Load();
    g_tip->show();
    g_tip->raise();
    return g_tip;
}

// Builds a fixed 460×300 layout: a white panel holding the caption, the read-only tip text and the
// two option boxes, with the buttons below it. The boxes get their places later in Load, once
// their captions are known.
frm_Help_Tip::frm_Help_Tip(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Help_Tip"));
    setModal(false);
    setFixedSize(460, 300);
    picMain = new QFrame(this);
    picMain->setObjectName(QStringLiteral("picMain"));
    picMain->setFrameShape(QFrame::StyledPanel);
    picMain->setGeometry(10, 10, 440, 240);
    picMain->setAutoFillBackground(true);
    QPalette p = picMain->palette();
    p.setColor(QPalette::Window, Qt::white);
    picMain->setPalette(p);
    llbCaption = new QLabel(picMain);
    llbCaption->setObjectName(QStringLiteral("llbCaption"));
    llbCaption->setGeometry(12, 10, 416, 28);
    QFont f = llbCaption->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    llbCaption->setFont(f);
    txtTipText = new QPlainTextEdit(picMain);
    txtTipText->setObjectName(QStringLiteral("txtTipText"));
    txtTipText->setReadOnly(true);
    txtTipText->setFrameShape(QFrame::NoFrame);
    txtTipText->setGeometry(12, 44, 416, 132);
    chkLoadTipsAtStartup = new QCheckBox(picMain);
    chkLoadTipsAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    chkShowOnRandomize = new QCheckBox(picMain);
    chkShowOnRandomize->setObjectName(QStringLiteral("chkShowOnRandomize"));
    cmdNextTip = new QPushButton(this);
    cmdNextTip->setObjectName(QStringLiteral("cmdNextTip"));
    cmdNextTip->setGeometry(214, 260, 130, 30);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(350, 260, 100, 30);
    cmdOK->setDefault(true);
    connect(cmdNextTip, &QPushButton::clicked, this, &frm_Help_Tip::NextTip);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // Each toggle writes "1" or "0" at once. mLoading suppresses the write while Load is restoring
    // the stored state, so restoring never saves.
    connect(chkLoadTipsAtStartup, &QCheckBox::toggled, this, [this](bool on) {
        if (!mLoading) SaveSetting(gAppExeName, QStringLiteral("Options"), QStringLiteral("ShowAtStartup"), on ? "1" : "0");
    });
    connect(chkShowOnRandomize, &QCheckBox::toggled, this, [this](bool on) {
        if (!mLoading) SaveSetting(gAppExeName, QStringLiteral("Options"), QStringLiteral("ShowOnRandomize"), on ? "1" : "0");
    });
}

// gLanguage is shared by every form, so its program and section are set here before the lookup.
QString frm_Help_Tip::TipsFile()
{
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = QStringLiteral("frm_Help_Tip");
    // Each language ships its own tips; the file name is one of its texts.
    const QString name = gLanguage->getValue(QStringLiteral("Msg_TipsFile"), QString(), QStringLiteral("TIPOFDAY.INI"));
    // An empty name, or one holding a path separator, falls back to the default. Only a bare file
    // name ever reaches AppFile.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return AppFile(QStringLiteral("TIPOFDAY.INI"));
    return AppFile(name);
}

// Refreshes texts, position, options and tips. mLoading stays true throughout so that setChecked
// does not trigger the save handlers.
void frm_Help_Tip::Load()
{
    mLoading = true;
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    auto caption = [](const QString& key, const char* def) {
        return gLanguage->getValue(key, QStringLiteral("Caption"), QString::fromUtf8(def));
    };
    setWindowTitle(caption(objectName(), "每日提示"));
    mNoTips = gLanguage->getValue(QStringLiteral("Msg_NoTips"), QString(), QStringLiteral("没有提示！"));
    llbCaption->setText(caption(QStringLiteral("llbCaption"), "你知道吗 ..."));
    chkLoadTipsAtStartup->setText(caption(QStringLiteral("chkLoadTipsAtStartup"), "在启动时显示提示(&S)"));
    chkShowOnRandomize->setText(caption(QStringLiteral("chkShowOnRandomize"), "随即显示提示(&R)"));
    cmdNextTip->setText(caption(QStringLiteral("cmdNextTip"), "下一条提示(&N)"));
    cmdOK->setText(caption(QStringLiteral("cmdOK"), "确定"));

    // The position is stored in twips and defaults to 1000 twips on each axis, converted to pixels
    // here.
    move(Twips::ToPixels(number(GetSetting(gAppExeName, objectName(), QStringLiteral("Form_Left"), QStringLiteral("1000")))),
         Twips::ToPixels(number(GetSetting(gAppExeName, objectName(), QStringLiteral("Form_Top"), QStringLiteral("1000")))));
    // Each box as wide as its caption, right-aligned in the panel, one
    // above the other.
    int top = picMain->height() - 56;
    for (QCheckBox* box : {chkLoadTipsAtStartup, chkShowOnRandomize}) {
        // Example: a caption 100 px wide gives w = 132 and x = 440 − 132 − 6 = 302. The first box
        // sits at y = 240 − 56 = 184 and the second at 210.
        const int w = box->fontMetrics().horizontalAdvance(box->text()) + 32;
        box->setGeometry(picMain->width() - w - 6, top, w, 24);
        top += 26;
    }
    // Only a value that reads as exactly 1 checks a box. Both boxes default to checked.
    chkLoadTipsAtStartup->setChecked(number(option("ShowAtStartup", QStringLiteral("1"))) == 1);
    chkShowOnRandomize->setChecked(number(option("ShowOnRandomize", QStringLiteral("1"))) == 1);
    const int last = number(option("LastShowTip", QStringLiteral("1")));
    // A reopening reads the file afresh instead of appending it again.
    mTips.clear();
    mCurrentTip = 0;
    // When the file cannot be opened, mCurrentTip stays 0. That is the value Unload later stores
    // as LastShowTip.
    if (!LoadTips(TipsFile())) {
        txtTipText->setPlainText(mNoTips);
    } else {
        // NextTip runs after this assignment, so in file order a stored 3 shows tip 4. In random
        // mode the stored value has no effect.
        mCurrentTip = last;
        NextTip();
    }
    mLoading = false;
}

// The file is read whole and decoded as UTF-8. If that decoding fails, it is decoded again as
// GB18030.
bool frm_Help_Tip::LoadTips(const QString& sFile)
{
    if (sFile.isEmpty()) return false;
    QFile f(sFile);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString content = utf8(bytes);
    if (utf8.hasError()) content = QStringDecoder("GB18030")(bytes); // an older file in the ANSI code page
    // An empty file counts as loaded but adds no tips. NextTip and DisplaymCurrentTip then do
    // nothing.
    if (bytes.isEmpty()) return true; // a file without lines: no tips
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // After CRLF becomes LF, one trailing newline is dropped so the split yields no empty last
    // tip. Example: "a\r\nb\r\n" becomes "a\nb" and gives two tips. A blank line in the middle
    // still becomes an empty tip.
    if (content.endsWith(QLatin1Char('\n'))) content.chop(1);
    // The lines are appended, so Load clears mTips beforehand to avoid duplicates on a reopening.
    mTips << content.split(QLatin1Char('\n'));
    return true;
}

void frm_Help_Tip::DisplaymCurrentTip()
{
    if (mTips.isEmpty()) return;
    // mCurrentTip is 1-based. Any value outside 1..size leaves the shown text unchanged.
    if (mCurrentTip >= 1 && mCurrentTip <= mTips.size()) txtTipText->setPlainText(mTips[mCurrentTip - 1]);
}

void frm_Help_Tip::NextTip()
{
    if (!mTips.isEmpty()) {
        if (chkShowOnRandomize->isChecked()) {
            // bounded(n) yields 0..n−1, so adding 1 gives 1..n. The same tip may come up twice in
            // a row.
            mCurrentTip = int(QRandomGenerator::global()->bounded(mTips.size())) + 1;
        } else {
            ++mCurrentTip;
            // Past the last tip the index wraps to 1. A stored 0 or a negative value also restarts
            // at 1.
            if (mCurrentTip > mTips.size() || mCurrentTip < 1) mCurrentTip = 1;
        }
    }
    DisplaymCurrentTip();
}

QString frm_Help_Tip::tipText() const
{
    return txtTipText->toPlainText();
}

// Positions are saved in twips, the same unit Load reads.
void frm_Help_Tip::Unload()
{
    SaveSetting(gAppExeName, QStringLiteral("Options"), QStringLiteral("LastShowTip"), QString::number(mCurrentTip));
    SaveSetting(gAppExeName, objectName(), QStringLiteral("Form_Left"), QString::number(Twips::FromPixels(x())));
    SaveSetting(gAppExeName, objectName(), QStringLiteral("Form_Top"), QString::number(Twips::FromPixels(y())));
}

// OK, Escape and the window's close button all end here, so each of them saves the tip index and
// the window position.
void frm_Help_Tip::done(int r)
{
    Unload();
    QDialog::done(r);
}
