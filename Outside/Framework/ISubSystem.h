#pragma once

#include "CVersion.h"

#include <QString>
#include <QVariant>
#include <QtPlugin>

class IMainSystem;

// A back-office module (business, inventory, data dictionary, members,
// queries, data exchange). The host creates it, calls Init once with its
// host object, then sends it the command names of its menus.
class ISubSystem
{
public:
    virtual ~ISubSystem() = default;
    // The module keeps the host for its lifetime (the host outlives it).
    virtual void Init(IMainSystem* host) = 0;
    // Command holds the command text ("DoPurchaseIn" ...).
    virtual void Execute(const QVariant& Command) = 0;
    virtual CVersion Version() const = 0;
};

// What a plug-in library exports: a factory of its module. The host finds a
// library by the ProgID it names and asks it for a new module each time it
// initialises its objects.
class ISubSystemFactory
{
public:
    virtual ~ISubSystemFactory() = default;
    // A new module; the caller owns it. progID is the name it was asked by.
    virtual ISubSystem* CreateSubSystem(const QString& progID) = 0;
};

#define ISubSystemFactory_iid "org.tavrine.qov.ISubSystemFactory/1.0"
Q_DECLARE_INTERFACE(ISubSystemFactory, ISubSystemFactory_iid)
