#pragma once

#include "dbaccess/connection.h"
#include "forms/application.h"
#include "linkcut.h"
#include "startup/dMain.h"

#include <QStringList>

// The program's connection goes through the proxy until the end of the scope, when it connects
// directly again.
class ThroughLink
{
public:
    explicit ThroughLink(const LinkCut& link) : m_params(dmMain->FDConnection->params())
    {
        dmMain->FDConnection->setParam("Server", "127.0.0.1");
        dmMain->FDConnection->setParam("Port", QString::number(link.port()));
        dmMain->Reconnect();
    }
    ~ThroughLink()
    {
        dmMain->FDConnection->setParams(m_params);
        ui::guarded([] { dmMain->Reconnect(); });
    }
    ThroughLink(const ThroughLink&) = delete;
    ThroughLink& operator=(const ThroughLink&) = delete;

private:
    const QStringList m_params;
};
