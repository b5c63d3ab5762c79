/*
 * Manages users, passwords and rights over the connection set by Init: logging in by code and
 * password or by card, answering rights checks, and editing users with their right, discount and
 * menu lists. Passwords are stored only as libsodium hash strings. A login holds the found user's
 * id, name and typed password in members, and a failed login clears them. Any failure sets an
 * error text through fail and returns false or an empty result. Edits that need several statements
 * run through inTransaction, which rolls back when the work fails. The dialog methods hand *this
 * to their forms.
 */
#include "CUserRights.h"

#include "CSetting.h"
#include "frmChangePassword.h"
#include "frmDiscountRights.h"
#include "frmSentRights.h"
#include "frmUserRights.h"
#include "SqlDialect.h"

#include <algorithm>

#include <QSqlError>
#include <QSqlQuery>
#include <sodium.h>

namespace {

bool sodiumReady()
{
    // The static local runs sodium_init once per process; it returns 1 when the library was
    // already initialised, which the >= 0 test also accepts.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Settings section used by CSetting for the default user and password.
const QString kSection = QStringLiteral("UserRights");

} // namespace

QString CUserRights::HashPassword(const QString& password)
{
    // An empty result means the hash could not be made, and every caller treats it that way.
    if (!sodiumReady()) return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The salt is random, so hashing one password twice gives two different strings; checks
    // therefore go through VerifyPassword rather than comparing strings.
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // The hash string is plain ASCII and fits within crypto_pwhash_STRBYTES including its
    // terminator.
    return QString::fromLatin1(out);
}

bool CUserRights::VerifyPassword(const QString& hash, const QString& password)
{
    // A NULL hash reads as empty text, so a user without a password never passes by password.
    if (!sodiumReady() || hash.isEmpty()) return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

bool CUserRights::Init(const QSqlDatabase& conn, const QString& folder, int language)
{
    m_db = conn;
    m_folder = folder;
    m_language = language;
    // Clears any user held from an earlier Init.
    hold({}, {}, {});
    m_error.clear();
    // The connection is kept even when it is not open; only the error records it.
    if (!m_db.isOpen()) return fail(QStringLiteral("the database connection is not open"));
    return true;
}

bool CUserRights::fail(const QString& what)
{
    m_error = what;
    return false;
}

void CUserRights::hold(const QString& id, const QString& name, const QString& password)
{
    m_userID = id;
    m_userName = name;
    m_password = password;
}

// Collects stored codes equal to code when case is ignored but not identical to it. For "ADMIN" it
// picks up "admin" and "Admin", but not "ADMIN" itself; it returns false only when the query
// fails.
bool CUserRights::codesOtherThan(const QString& code, QStringList* others)
{
    // Few rows: compared here, so that both engines fold letters alike.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT UserID FROM sys_User"))) return fail(q.lastError().text());
    while (q.next()) {
        const QString id = q.value(0).toString();
        if (id != code && id.compare(code, Qt::CaseInsensitive) == 0) *others << id;
    }
    return true;
}

int CUserRights::Login(const QString& userID, const QString& password)
{
    m_error.clear();
    hold({}, {}, {});
    const QString code = userID.trimmed();
    if (code.isEmpty()) return NoSuchUser;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT UserID, UserName, PasswordHash, IsStop FROM sys_User WHERE UserID = ?"));
    q.addBindValue(code);
    if (!q.exec()) {
        fail(q.lastError().text());
        return NoSuchUser;
    }
    if (!q.next()) {
        // The back office types letters as capitals: a code stored in other
        // capitals is that user's, as long as it names only one.
        QStringList others;
        // Typing "ADMIN" with only "admin" stored finds that one row; if both "admin" and "Admin"
        // exist, the code is ambiguous and the result is NoSuchUser.
        if (!codesOtherThan(code, &others) || others.size() != 1) return NoSuchUser;
        // Replaces the bound code and runs the same prepared query again.
        q.bindValue(0, others.first());
        if (!q.exec()) {
            fail(q.lastError().text());
            return NoSuchUser;
        }
        if (!q.next()) return NoSuchUser;
    }
    // A stopped user gets UserStopped before the password is checked, so a wrong password is not
    // reported for them.
    if (q.value(3).toInt() != 0) return UserStopped;
    const QString id = q.value(0).toString(), name = q.value(1).toString();
    if (!VerifyPassword(q.value(2).toString(), password)) {
        // A wrong password still holds the id and name, but without a password.
        hold(id, name, {});
        return WrongPassword;
    }
    // The id held is the stored spelling, not the spelling typed.
    hold(id, name, password);
    return LoginOk;
}

int CUserRights::LoginByCard(const QString& cardNo)
{
    m_error.clear();
    hold({}, {}, {});
    const QString card = cardNo.trimmed();
    if (card.isEmpty()) return NoSuchUser;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT UserID, UserName, IsStop FROM sys_User WHERE CardNo = ?"));
    q.addBindValue(card);
    if (!q.exec()) {
        fail(q.lastError().text());
        return NoSuchUser;
    }
    if (!q.next()) return NoSuchUser;
    if (q.value(2).toInt() != 0) return UserStopped;
    // A card login holds no password.
    hold(q.value(0).toString(), q.value(1).toString(), {});
    return LoginOk;
}

bool CUserRights::HasRight(const QString& userID, int rightNo)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM sys_UserRight r JOIN sys_User u ON u.UserID = r.UserID "
                             "WHERE r.UserID = ? AND r.RightNo = ? AND u.IsStop = 0"));
    q.addBindValue(userID.trimmed());
    q.addBindValue(rightNo);
    if (!q.exec()) return fail(q.lastError().text());
    return q.next();
}

bool CUserRights::HasSentRight(const QString& userID, const QString& menuID)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM sys_SentRight r JOIN sys_User u ON u.UserID = r.UserID "
                             "WHERE r.UserID = ? AND r.MenuID = ? AND u.IsStop = 0"));
    q.addBindValue(userID.trimmed());
    q.addBindValue(menuID);
    if (!q.exec()) return fail(q.lastError().text());
    return q.next();
}

bool CUserRights::HasDiscountRight(const QString& userID, const QString& discountID, const Currency& rate)
{
    // For example, with MinRate 0.85 the rate 0.8 is refused and 0.9 allowed; rates of 0 or below
    // and above 1 are refused before any query.
    if (rate <= Currency(0) || rate > Currency(1)) return false; // not a discount rate at all
    // Without a discount id, only the full rate 1 is allowed.
    if (discountID.isEmpty()) return rate == Currency(1);
    QSqlQuery q(m_db);
    q.prepare(
        QStringLiteral("SELECT r.MinRate FROM sys_DiscountRight r JOIN sys_User u ON u.UserID = r.UserID "
                       "WHERE r.UserID = ? AND r.DiscountID = ? AND u.IsStop = 0"));
    q.addBindValue(userID.trimmed());
    q.addBindValue(discountID);
    if (!q.exec()) return fail(q.lastError().text());
    if (!q.next()) return false;
    bool ok = false;
    const Currency minRate = Currency::fromVariant(q.value(0), &ok);
    // A MinRate that cannot be read refuses the check.
    return ok && rate >= minRate;
}

QString CUserRights::GetUserName(const QString& userID)
{
    // A blank id returns empty without running a query.
    if (userID.trimmed().isEmpty()) return {};
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT UserName FROM sys_User WHERE UserID = ?"));
    q.addBindValue(userID.trimmed());
    if (!q.exec()) {
        fail(q.lastError().text());
        return {};
    }
    return q.next() ? q.value(0).toString() : QString();
}

QString CUserRights::DefaultUserID()
{
    // Uses the stored setting under the UserRights section, or the built-in fallback when none is
    // stored.
    return CSetting(m_db).GetSetting(kSection, QStringLiteral("DefaultUserID"), QStringLiteral("admin"));
}

QString CUserRights::DefaultPassword()
{
    return CSetting(m_db).GetSetting(kSection, QStringLiteral("DefaultPassword"), QStringLiteral("6385"));
}

bool CUserRights::ChangePassword(const QString& userID, const QString& oldPassword,
                                 const QString& newPassword)
{
    // An empty new password is refused here, although SetPassword accepts one in order to clear
    // the hash.
    if (newPassword.isEmpty()) return fail(QStringLiteral("the new password is empty"));
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT PasswordHash FROM sys_User WHERE UserID = ?"));
    q.addBindValue(userID.trimmed());
    if (!q.exec()) return fail(q.lastError().text());
    if (!q.next()) return fail(QStringLiteral("no such user"));
    if (!VerifyPassword(q.value(0).toString(), oldPassword))
        return fail(QStringLiteral("the old password is wrong"));
    // The old password must verify first; SetPassword then makes a fresh hash.
    return SetPassword(userID, newPassword);
}

bool CUserRights::SetPassword(const QString& userID, const QString& newPassword)
{
    // A typed null binds as SQL NULL, which leaves the user able to log in by card only.
    QVariant hash(QMetaType(QMetaType::QString)); // Null: card login only
    if (!newPassword.isEmpty()) {
        hash = HashPassword(newPassword);
        if (hash.toString().isEmpty()) return fail(QStringLiteral("cannot hash the password"));
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE sys_User SET PasswordHash = ? WHERE UserID = ?"));
    q.addBindValue(hash);
    q.addBindValue(userID.trimmed());
    if (!q.exec()) return fail(q.lastError().text());
    // An update that touched no row means the code names no user.
    if (q.numRowsAffected() != 1) return fail(QStringLiteral("no such user"));
    // Keeps the held password in step when the logged-in user changes their own.
    if (userID.trimmed() == m_userID) m_password = newPassword;
    return true;
}

bool CUserRights::SetCardNo(const QString& userID, const QString& cardNo)
{
    const QString card = cardNo.trimmed();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT UserID FROM sys_User WHERE CardNo = ? AND UserID <> ?"));
    q.addBindValue(card);
    q.addBindValue(userID.trimmed());
    if (!q.exec()) return fail(q.lastError().text());
    // A blank card skips the ownership check and is stored as NULL, so any number of users can be
    // without a card.
    if (!card.isEmpty() && q.next()) return fail(QStringLiteral("the card belongs to another user"));
    q.prepare(QStringLiteral("UPDATE sys_User SET CardNo = ? WHERE UserID = ?"));
    q.addBindValue(card.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(card));
    q.addBindValue(userID.trimmed());
    if (!q.exec()) return fail(q.lastError().text());
    if (q.numRowsAffected() != 1) return fail(QStringLiteral("no such user"));
    return true;
}

template <class F> bool CUserRights::inTransaction(F&& work)
{
    // Begun as a writer: on SQLite a unit that read first could not take the
    // write lock afterwards when another terminal wrote meanwhile.
    QString error;
    // Begun as a writer through SqlDialect::beginTransaction; the work's own failure has already
    // set m_error through fail.
    if (!SqlDialect::beginTransaction(m_db, &error))
        return fail(QStringLiteral("cannot begin a transaction: %1").arg(error));
    if (!work()) {
        m_db.rollback();
        return false;
    }
    if (!m_db.commit()) {
        // The commit error is read before rollback, which could replace lastError.
        const QString e = m_db.lastError().text();
        m_db.rollback();
        return fail(QStringLiteral("cannot commit: %1").arg(e));
    }
    return true;
}

bool CUserRights::userExists(const QString& userID, bool* exists)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM sys_User WHERE UserID = ?"));
    q.addBindValue(userID);
    if (!q.exec()) return fail(q.lastError().text());
    *exists = q.next();
    return true;
}

QList<CUserRights::UserInfo> CUserRights::Users()
{
    QList<UserInfo> out;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT UserID, UserName, CardNo, IsStop FROM sys_User ORDER BY UserID"))) {
        fail(q.lastError().text());
        return out;
    }
    while (q.next())
        out << UserInfo{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toInt() != 0};
    return out;
}

QList<CUserRights::RightInfo> CUserRights::RightCatalogue()
{
    QList<RightInfo> out;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral(
            "SELECT RightNo, RightName, ModuleName FROM sys_Right ORDER BY ListIndex, RightNo"))) {
        fail(q.lastError().text());
        return out;
    }
    while (q.next())
        out << RightInfo{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

QList<int> CUserRights::RightsOf(const QString& userID)
{
    QList<int> out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT RightNo FROM sys_UserRight WHERE UserID = ? ORDER BY RightNo"));
    q.addBindValue(userID);
    if (!q.exec()) {
        fail(q.lastError().text());
        return out;
    }
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

bool CUserRights::SaveUser(const UserInfo& user, const QString& newPassword, const QList<int>& rights)
{
    m_error.clear();
    const QString id = user.userID.trimmed(), name = user.userName.trimmed(), card = user.cardNo.trimmed();
    if (id.isEmpty()) return fail(QStringLiteral("the user code is empty"));
    if (name.isEmpty()) return fail(QStringLiteral("the user name is empty"));
    QString hash;
    // Hashing happens before the transaction begins, so the costly hash does not run while the
    // write lock is held.
    if (!newPassword.isEmpty()) {
        hash = HashPassword(newPassword);
        if (hash.isEmpty()) return fail(QStringLiteral("cannot hash the password"));
    }
    const QVariant cardValue = card.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(card);
    return inTransaction([&] {
        QSqlQuery q(m_db);
        if (!card.isEmpty()) {
            q.prepare(QStringLiteral("SELECT UserID FROM sys_User WHERE CardNo = ? AND UserID <> ?"));
            q.addBindValue(card);
            q.addBindValue(id);
            if (!q.exec()) return fail(q.lastError().text());
            if (q.next()) return fail(QStringLiteral("the card belongs to another user"));
        }
        bool exists = false;
        if (!userExists(id, &exists)) return false;
        // A code names one user, whatever the case its letters are typed in.
        QStringList others;
        // Only a new code is checked against other capitals; an existing exact code is simply
        // updated, and others then stays empty.
        if (!exists && !codesOtherThan(id, &others)) return false;
        if (!others.isEmpty())
            return fail(QStringLiteral("user %1 has this code in other capitals").arg(others.first()));
        if (exists) {
            q.prepare(
                QStringLiteral("UPDATE sys_User SET UserName = ?, CardNo = ?, IsStop = ?, ModifyTime = %1 "
                               "WHERE UserID = ?")
                    .arg(SqlDialect::nowExpression(m_db)));
            q.addBindValue(name);
            q.addBindValue(cardValue);
            q.addBindValue(user.stopped ? 1 : 0);
            q.addBindValue(id);
        } else {
            q.prepare(QStringLiteral("INSERT INTO sys_User (UserID, UserName, CardNo, IsStop, ModifyTime) "
                                     "VALUES (?, ?, ?, ?, %1)")
                          .arg(SqlDialect::nowExpression(m_db)));
            q.addBindValue(id);
            q.addBindValue(name);
            q.addBindValue(cardValue);
            q.addBindValue(user.stopped ? 1 : 0);
        }
        if (!q.exec()) return fail(q.lastError().text());
        // An empty newPassword leaves any existing hash untouched, and a new user saved without
        // one gets no hash from here.
        if (!hash.isEmpty()) {
            q.prepare(QStringLiteral("UPDATE sys_User SET PasswordHash = ? WHERE UserID = ?"));
            q.addBindValue(hash);
            q.addBindValue(id);
            if (!q.exec()) return fail(q.lastError().text());
        }
        // The right list is replaced as a whole: for example, [5, 3, 5] deletes the old rows and
        // inserts 3 and 5.
        q.prepare(QStringLiteral("DELETE FROM sys_UserRight WHERE UserID = ?"));
        q.addBindValue(id);
        if (!q.exec()) return fail(q.lastError().text());
        QList<int> unique = rights;
        std::sort(unique.begin(), unique.end());
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        for (int r : std::as_const(unique)) {
            q.prepare(QStringLiteral("INSERT INTO sys_UserRight (UserID, RightNo) VALUES (?, ?)"));
            q.addBindValue(id);
            q.addBindValue(r);
            if (!q.exec()) return fail(q.lastError().text());
        }
        return true;
    });
}

QMap<QString, Currency> CUserRights::DiscountRightsOf(const QString& userID)
{
    QMap<QString, Currency> out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT DiscountID, MinRate FROM sys_DiscountRight WHERE UserID = ?"));
    q.addBindValue(userID);
    if (!q.exec()) {
        fail(q.lastError().text());
        return out;
    }
    while (q.next())
        out.insert(q.value(0).toString(), Currency::fromVariant(q.value(1)));
    return out;
}

bool CUserRights::SetDiscountRights(const QString& userID, const QMap<QString, Currency>& rights)
{
    m_error.clear();
    for (auto it = rights.constBegin(); it != rights.constEnd(); ++it)
        if (it.key().isEmpty() || it.value() < Currency(0) || it.value() > Currency(1))
            return fail(
                QStringLiteral("the lowest rate of discount \"%1\" must lie between 0 and 1").arg(it.key()));
    return inTransaction([&] {
        bool exists = false;
        if (!userExists(userID, &exists)) return false;
        if (!exists) return fail(QStringLiteral("no such user"));
        QSqlQuery q(m_db);
        // The old discount rows are deleted before the new map is written, so keys left out of the
        // map lose their right.
        q.prepare(QStringLiteral("DELETE FROM sys_DiscountRight WHERE UserID = ?"));
        q.addBindValue(userID);
        if (!q.exec()) return fail(q.lastError().text());
        for (auto it = rights.constBegin(); it != rights.constEnd(); ++it) {
            q.prepare(QStringLiteral(
                "INSERT INTO sys_DiscountRight (UserID, DiscountID, MinRate) VALUES (?, ?, ?)"));
            q.addBindValue(userID);
            q.addBindValue(it.key());
            q.addBindValue(it.value().toVariant());
            if (!q.exec()) return fail(q.lastError().text());
        }
        return true;
    });
}

QStringList CUserRights::SentRightsOf(const QString& userID)
{
    QStringList out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT MenuID FROM sys_SentRight WHERE UserID = ? ORDER BY MenuID"));
    q.addBindValue(userID);
    if (!q.exec()) {
        fail(q.lastError().text());
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool CUserRights::SetSentRights(const QString& userID, const QStringList& menuIDs)
{
    m_error.clear();
    QStringList unique = menuIDs;
    // Empty menu ids are dropped and duplicates removed, keeping the first of each in its order.
    unique.removeAll(QString());
    unique.removeDuplicates();
    return inTransaction([&] {
        bool exists = false;
        if (!userExists(userID, &exists)) return false;
        if (!exists) return fail(QStringLiteral("no such user"));
        QSqlQuery q(m_db);
        // The user's menu rights are replaced as a whole by the cleaned list.
        q.prepare(QStringLiteral("DELETE FROM sys_SentRight WHERE UserID = ?"));
        q.addBindValue(userID);
        if (!q.exec()) return fail(q.lastError().text());
        for (const QString& m : std::as_const(unique)) {
            q.prepare(QStringLiteral("INSERT INTO sys_SentRight (UserID, MenuID) VALUES (?, ?)"));
            q.addBindValue(userID);
            q.addBindValue(m);
            if (!q.exec()) return fail(q.lastError().text());
        }
        return true;
    });
}

bool CUserRights::ChangePassword(const QString& userID, QWidget* parent)
{
    // The form works through this object; only an accepted dialog returns true.
    frmChangePassword f(*this, userID, parent);
    return f.exec() == QDialog::Accepted;
}

void CUserRights::ShowUserRights(QWidget* parent)
{
    // Modal form for editing users and their rights, run on this object.
    frmUserRights f(*this, parent);
    f.exec();
}

void CUserRights::ShowDiscountRights(QWidget* parent)
{
    // Modal form for editing discount rights, run on this object.
    frmDiscountRights f(*this, parent);
    f.exec();
}

void CUserRights::ShowSentRights(QWidget* parent)
{
    // Modal form for editing menu rights, run on this object.
    frmSentRights f(*this, parent);
    f.exec();
}
