#pragma once

#include "LinkvaultSettings.h"

#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

namespace tw::test {

using tw::TLinkvaultSettings;

// The test product of the fixture, with stored texts for actions 0 to 16.
constexpr int kTestProduct = 77;
// A product whose action 4 text is 8,000 characters long.
constexpr int kLongTextProduct = 78;
// A product whose level texts try to write.
constexpr int kWritingProduct = 79;
// A product whose colour query fails after some colours were read.
constexpr int kFailingProduct = 80;
// A product whose colour query returns rows without a key.
constexpr int kKeylessProduct = 81;

// Settings that reach the fixture database through the process's test cluster as
// the read-only account.
TLinkvaultSettings fixtureSettings();

class SilentRelay;

// The fixture's settings, reaching the database through `relay` on 127.0.0.1.
TLinkvaultSettings relayedSettings(const SilentRelay &relay);

// Ends every session of the read-only account on the server (an administrator's
// pg_terminate_backend); false, with the reason in `error`, when it could not.
bool terminateReaderSessions(QString *error);

// Settings pointing at a socket folder where no server listens.
TLinkvaultSettings unreachableSettings();

// Every row of the download tables, in key order, as text: for comparing states.
QString dumpDownloadTables(const QSqlDatabase &db);

// The message of the exception of type E that `call` raises; a test failure when
// it raises none.
template <class E, class F>
QString errorOf(F &&call)
{
    try {
        call();
    } catch (const E &e) {
        return e.message();
    }
    ADD_FAILURE() << "no error";
    return QString();
}

} // namespace tw::test
