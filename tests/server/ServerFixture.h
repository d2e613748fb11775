#pragma once

#include "ColorLibServer.h"
#include "DataPacket.h"
#include "QORUniversalColorLib.h"
#include "TempHomeTest.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace tw::test {

// A server on a fresh database file in the test's own folder, with a clock the
// test sets.
class ServerFixture : public TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    TServerConfig config() const;
    std::unique_ptr<TQORUniversalColorLib> connect();

    // Runs statements on a connection of the test's own.
    void run(const QString &statements);
    QVariant scalar(const QString &statement);

    static TDataPacket records(TQORUniversalColorLib &session, const QString &provider, int maxRows = -1,
                               const QVariantMap &params = {}, bool *eof = nullptr);

    // Two categories of charts, two harmonies (one flagged deleted) and a user with
    // a job and a project.
    void fillSample();

    QDateTime now;
    std::unique_ptr<TColorLibServer> server;

private:
    QString m_connection;
};

// The server with the sample data and one session connected.
class SampleServerTest : public ServerFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TQORUniversalColorLib> session;
};

} // namespace tw::test
