#pragma once

#include <memory>

class QPrinter;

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
