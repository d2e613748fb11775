#pragma once

#include "ColorManagerException.h"

#include <QString>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Runs `call` and expects an exception of class E carrying exactly `message`.
template <typename E = EColorManagerException>
void expectColorError(const std::function<void()> &call, const QString &message)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message.toStdString();
    } catch (const E &e) {
        EXPECT_EQ(e.message(), message);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "wrong exception class for: " << e.what();
    }
}
