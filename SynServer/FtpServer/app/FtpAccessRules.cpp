/*
 * Applies the account rules to an FTP engine. bind hooks the handlers to the engine's signals, and
 * each handler reads the request's session and file, then either edits the reply in place or
 * leaves it alone. Login sets up a deferred password check, and anonymous sessions are refused
 * writes. Two file names get fixed answers, and completed retrievals and stores are reported
 * through transferCompleted. The public settings are read when a login arrives, not at bind.
 */
#include "FtpAccessRules.h"

#include "FtpServer.h"
#include "FtpSession.h"

FtpAccessRules::FtpAccessRules(QObject* parent) : QObject(parent) {}

void FtpAccessRules::bind(FtpServer* server)
{
    // Direct connections run each handler on the emitting thread before the emit returns, so any
    // change to the reply is already in place when the engine goes on.
    connect(server, &FtpServer::Login, this, &FtpAccessRules::onLogin, Qt::DirectConnection);
    connect(server, &FtpServer::Delete, this, &FtpAccessRules::onDelete, Qt::DirectConnection);
    connect(server, &FtpServer::Retrieve, this, &FtpAccessRules::onRetrieve, Qt::DirectConnection);
    connect(
        server, &FtpServer::Store, this, [this](FtpRequest& rq, FtpReply& rp, bool) { onStore(rq, rp); },
        Qt::DirectConnection);
    // Every Command signal from an anonymous session is refused; the command text itself is
    // ignored.
    connect(
        server, &FtpServer::Command, this,
        [this](const QString&, FtpRequest& rq, FtpReply& rp) { refuseAnonymous(rq, rp); },
        Qt::DirectConnection);
    for (auto sig : {&FtpServer::MakeDirectory, &FtpServer::RemoveDirectory, &FtpServer::RenameFrom,
                     &FtpServer::RenameTo})
        connect(server, sig, this, &FtpAccessRules::refuseAnonymous, Qt::DirectConnection);
}

bool FtpAccessRules::isAnonymous(const FtpSession* session)
{
    return session && session->User() && session->User()->Name.toLower() == QLatin1String("anonymous");
}

void FtpAccessRules::onLogin(FtpRequest& request, FtpReply&)
{
    FtpSession* s = request.Session;
    const FtpUser* user = s->User();
    if (!user) {
        s->clearUser();
        return;
    }
    const QString name = user->Name.toLower();
    if (name == QLatin1String("anonymous")) {
        if (!AllowAnonymous())
            s->clearUser();
        else
            s->setReadOnly(true); // the engine refuses every write as well
        return;
    }
    // Account names compare without regard to case on both sides, so a stored
    // name with capitals still logs in; the password is exact. The hash is
    // checked for a wrong name too, so the time taken tells nothing.
    const bool nameOk = !UserName.trimmed().isEmpty() && name == UserName.trimmed().toLower();
    // The values are copied into the check now, so a later change to UserName or PasswordHash does
    // not affect a login already waiting for its check.
    request.Check = [verify = VerifyPassword, stored = PasswordHash, typed = user->Password, nameOk] {
        return verify(stored, typed) && nameOk;
    };
}

void FtpAccessRules::refuseAnonymous(FtpRequest& request, FtpReply& reply)
{
    if (isAnonymous(request.Session)) reply.Refuse();
}

void FtpAccessRules::onDelete(FtpRequest& request, FtpReply& reply)
{
    if (isAnonymous(request.Session)) {
        reply.Refuse();
        return;
    }
    if (request.File && request.File->Name(1).toUpper() == QLatin1String("JUSTTRYTODELETEME.TXT")) {
        request.File->Skip();
        reply.Code = 250;
        reply.Text = QStringLiteral("DELE command successful");
    }
}

void FtpAccessRules::onRetrieve(FtpRequest& request, FtpReply& reply)
{
    if (request.Completed) addTransferRow(request, QStringLiteral("RETRIEVE"));
    // contains rather than equals, so a name such as OLD_YOUCANTHAVEME.TXT gets the 500 reply too;
    // anonymous sessions are not refused here.
    if (request.File && request.File->Name(1).toUpper().contains(QLatin1String("YOUCANTHAVEME.TXT"))) {
        reply.Code = 500;
        reply.Text = QStringLiteral("Fuggedaboutit");
    }
}

void FtpAccessRules::onStore(FtpRequest& request, FtpReply& reply)
{
    if (isAnonymous(request.Session)) {
        reply.Refuse();
        return;
    }
    if (request.Completed) addTransferRow(request, QStringLiteral("STORE"));
}

void FtpAccessRules::addTransferRow(FtpRequest& request, const QString& operation)
{
    const QString file = request.File ? request.File->Path() : QString();
    const QString account =
        request.Session && request.Session->User() ? request.Session->User()->Name : QString();
    Q_EMIT transferCompleted(operation, file, account);
}
