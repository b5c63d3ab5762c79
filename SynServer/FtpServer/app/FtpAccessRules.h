#pragma once

#include "FtpPassword.h"
#include "FtpTypes.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class FtpServer;

// How the head office answers the engine: the login check, the read-only
// anonymous account, the two reserved file names and the record of completed
// transfers.
class FtpAccessRules : public QObject
{
    Q_OBJECT
public:
    explicit FtpAccessRules(QObject* parent = nullptr);

    void bind(FtpServer* server);

    // The named account; the stored password is an Argon2id hash or, from an
    // older MAIN.INI, the password itself.
    QString UserName;
    QString PasswordHash;
    // Read at every anonymous login (the window's check box).
    std::function<bool()> AllowAnonymous = [] { return false; };
    // The password check; it runs on the engine's check threads.
    std::function<bool(const QString& stored, const QString& typed)> VerifyPassword = FtpPassword::verify;

    static bool isAnonymous(const FtpSession* session);

Q_SIGNALS:
    // A completed transfer: "RETRIEVE" or "STORE", the file's path, the account.
    void transferCompleted(const QString& operation, const QString& file, const QString& account);

private:
    void onLogin(FtpRequest& request, FtpReply& reply);
    void onDelete(FtpRequest& request, FtpReply& reply);
    void onRetrieve(FtpRequest& request, FtpReply& reply);
    void onStore(FtpRequest& request, FtpReply& reply);
    void refuseAnonymous(FtpRequest& request, FtpReply& reply);
    void addTransferRow(FtpRequest& request, const QString& operation);
};
