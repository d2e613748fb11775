#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of every error the system raises: an exception carrying a message for the user.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A silent abort: stops the current operation; the event-loop guard swallows it.
class EAbort : public Exception
{
public:
    EAbort();
};

// An operation that is not allowed in the object's current state or with these values.
class EInvalidOperation : public Exception
{
public:
    using Exception::Exception;
};
