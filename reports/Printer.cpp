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

std::unique_ptr<QPrinter> ReportPrinter(const QPrinter &chosen)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(chosen.outputFormat());
    if (chosen.outputFormat() == QPrinter::NativeFormat)
        printer->setPrinterName(chosen.printerName());
    printer->setOutputFileName(chosen.outputFileName());
    printer->setDocName(chosen.docName());
    printer->setCopyCount(chosen.copyCount());
    printer->setCollateCopies(chosen.collateCopies());
    printer->setDuplex(chosen.duplex());
    printer->setColorMode(chosen.colorMode());
    return printer;
}

std::unique_ptr<QPrinter> SetPrinter(std::unique_ptr<QPrinter> printer)
{
    watchApplicationEnd();
    std::swap(current(), printer);
    return printer;
}
