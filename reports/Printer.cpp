#include "Printer.h"

#include <QCoreApplication>
#include <QPrinter>

namespace {

std::unique_ptr<QPrinter> &current()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// The print system's plug-in is gone once the application object is: free the printer
// before that, not among the static objects at exit.
void freePrinter()
{
    current().reset();
}

void watchApplicationEnd()
{
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine(freePrinter);
        registered = true;
    }
}

} // namespace

QPrinter *Printer()
{
    auto &printer = current();
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        watchApplicationEnd();
    }
    return printer.get();
}

std::unique_ptr<QPrinter> SetPrinter(std::unique_ptr<QPrinter> printer)
{
    watchApplicationEnd();
    std::swap(current(), printer);
    return printer;
}
