/*
 * Checks that an Exception built from a QString returns the same text from message() and its UTF-8
 * bytes from what(), and that EAbort is caught as an Exception.
 */
#include "Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(Exception, CarriesItsMessageAsTextAndUtf8)
{
    try {
        throw Exception(QStringLiteral("Farbe \u00fcberall"));
    } catch (const std::exception &e) {
        // The literal is split after the two escape bytes because the following 'b' is a hex digit
        // and would otherwise extend the escape.
        EXPECT_STREQ(e.what(), "Farbe \xc3\xbc" "berall");
        EXPECT_EQ(static_cast<const Exception &>(e).message(), QStringLiteral("Farbe \u00fcberall"));
    }
}

TEST(Exception, AbortIsAnException)
{
    EXPECT_THROW(throw EAbort(), Exception);
}

} // namespace
