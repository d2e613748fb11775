#pragma once

#include "RawJobSink.h"

#include <functional>
#include <memory>

class QPrinter;
class QString;

// The program's current printer: one for the whole run, so that what the user chose in
// the print and page set-up dialogs carries over to the next print. Made on first use
// and freed with the application object.
QPrinter *Printer();

// A printer of its own for one report's job, on the device, copies, duplex and
// colour the user chose for `chosen`. A report sets its own page layout: painted on
// the program's printer it changed what the user set in Page Setup, and the next
// photo came out on the report's paper, margins and scale.
std::unique_ptr<QPrinter> ReportPrinter(const QPrinter &chosen);

// Replaces the current printer (tests print to a file) and hands back the one it
// replaces; null makes the next Printer() call build a fresh default one.
std::unique_ptr<QPrinter> SetPrinter(std::unique_ptr<QPrinter> printer);

// Paints one job through `paint` on `device` and sees it into the print system's queue
// of `chosen`, the printer the user chose (`device` is `chosen` itself or a printer of
// the job's own made from it). Qt's print engine hands what it painted to CUPS and drops
// the answer, so a queue that refuses the job or was removed lost it without a word:
// here the job is painted into a file of its own and submitted as a TCupsJob with the
// options Qt would have sent, and a refusal raises EPrintJobError ("<document> could not
// be sent to the printer "q1": <reason>"). A printer that prints to a file (PDF, "Print to
// file") just paints.
void SendPrintJob(const QPrinter &chosen, QPrinter &device, const QString &document,
                  const std::function<void(QPrinter &)> &paint);
