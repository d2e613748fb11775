#pragma once

#include <QString>

// Six hexadecimal digits "RRGGBB", without "#". Class operations only.
class THTMLModel
{
public:
    THTMLModel() = delete;

    static bool IsValid(const QString &text);
    static void ToRGB(const QString &text, int &R, int &G, int &B);
};
